/*
 * Builds the HTTP answer for one open file. Control runs through fixed stages: the date header,
 * the preconditions that may end in 412 or 304, the content type, then the range that decides
 * between 200, 206 and 416, and last the length and body. The parsers before it turn header texts
 * into small values and treat bad input as an outcome instead of throwing. File times are cut to
 * whole seconds before use, because that is all an HTTP date can carry.
 */
#include "infra/uploads/serve_content.h"

#include "base/text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tellam::infra::uploads {
namespace {

using namespace std::chrono;
using platform::http::Request;
using platform::http::Response;

// Indexed by `tm_wday`, which counts from Sunday as 0, and by `tm_mon`, which counts from January
// as 0; the order must stay.
constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};


std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Parses IMF-fixdate, the one form current clients send. Locale-free on
// purpose: the GTK program runs with the user's locale.
std::optional<sys_seconds> ParseHTTPDate(std::string_view s) {
    s = Trim(s);
    // The length test must come first, since the fixed positions below all assume 29 characters.
    // The weekday name in the first three is not checked.
    if (s.size() != 29 || s.substr(3, 2) != ", " || s.substr(25) != " GMT") return std::nullopt;
    auto num = [&](size_t pos, size_t len) -> std::optional<int> {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    auto it = std::find(kMonths.begin(), kMonths.end(), s.substr(8, 3));
    auto day = num(5, 2), year = num(12, 4), h = num(17, 2), m = num(20, 2), sec = num(23, 2);
    if (it == kMonths.end() || !day || !year || !h || !m || !sec || s[7] != ' ' || s[11] != ' ' ||
        s[16] != ' ' || s[19] != ':' || s[22] != ':') {
        return std::nullopt;
    }
    year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(it - kMonths.begin() + 1)),
                       std::chrono::day(static_cast<unsigned>(*day))};
    // `ok()` refuses days such as 31 February. Second 60 is accepted for leap seconds and simply
    // runs into the next minute.
    if (!ymd.ok() || *h > 23 || *m > 59 || *sec > 60) return std::nullopt;
    return sys_days(ymd) + hours(*h) + minutes(*m) + seconds(*sec);
}

// Looks at the text from the last dot on, ignoring ASCII case. A null result, for no dot or an
// unlisted extension such as ".html", sends the caller to `SniffType`.
const char* TypeByExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    static const std::pair<const char*, const char*> kTypes[] = {
        {".png", "image/png"},         {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
        {".webp", "image/webp"},       {".bmp", "image/bmp"},
        {".ico", "image/x-icon"},      {".svg", "image/svg+xml"},
        {".avif", "image/avif"},       {".pdf", "application/pdf"},
        {".json", "application/json"}, {".txt", "text/plain; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
    };
    const std::string ext = base::AsciiLower(name.substr(dot));
    for (const auto& [e, type] : kTypes) {
        if (ext == e) return type;
    }
    return nullptr;
}

// Recognises the picture formats by their signatures. Anything else is text
// or opaque bytes: nothing is ever sniffed as a page or script.
const char* SniffType(std::string_view head) {
    auto starts = [&](std::string_view sig) { return head.substr(0, sig.size()) == sig; };
    if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts("\xff\xd8\xff")) return "image/jpeg";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    // A RIFF container has four size bytes after its tag, so the format name starts at offset 8
    // and the test needs 14 bytes.
    if (starts("RIFF") && head.size() >= 14 && head.substr(8, 6) == "WEBPVP") return "image/webp";
    if (starts("BM")) return "image/bmp";
    // The signature begins with NUL, so its length is given explicitly; as a plain literal it
    // would be empty and match every file.
    if (starts(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
    if (starts("%PDF-")) return "application/pdf";
    // Control bytes mark the data as binary, except tab, line feed, form feed, carriage return and
    // escape, which occur in text. Bytes from 0x80 up pass, and an empty head counts as text.
    for (unsigned char c : head) {
        if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F)) {
            return "application/octet-stream";
        }
    }
    return "text/plain; charset=utf-8";
}

// Reads up to `len` bytes at `off`.
std::string ReadAt(int fd, int64_t off, int64_t len) {
    std::string out(static_cast<size_t>(len), '\0');
    size_t done = 0;
    while (done < out.size()) {
        // `pread` takes its own offset and leaves the descriptor's position alone, so reading the
        // head for sniffing does not shift the later body read.
        ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(off) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error ends the loop; the string is then cut to what was really read.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

// `start` is an offset from the beginning of the file; `length` is a count, whereas the header's
// end position is inclusive.
struct ByteRange {
    int64_t start;
    int64_t length;
};

enum class RangeOutcome { Whole, One, Unsatisfiable };

// A byte position: plain decimal digits, small enough for 64 bits.
std::optional<int64_t> Position(std::string_view d) {
    // Eighteen digits always fit into int64_t, so the sum below cannot overflow.
    if (d.empty() || d.size() > 18) return std::nullopt;
    int64_t v = 0;
    for (char c : d) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Decides what a Range header asks of a file of `size` bytes. Units other
// than bytes and requests for several ranges are answered with the whole file,
// which the protocol allows; a malformed or non-overlapping byte range is 416.
RangeOutcome ParseRange(std::string_view header, int64_t size, ByteRange& out) {
    // `out` is written only when the outcome is `One`.
    header = Trim(header);
    if (header.substr(0, 6) != "bytes=") return RangeOutcome::Whole;
    std::vector<ByteRange> ranges;
    bool overlap_missed = false;
    std::string_view specs = header.substr(6);
    // `pos` ends one past the last comma or the end of the text, which stops the loop. Empty list
    // items are skipped.
    for (size_t pos = 0; pos <= specs.size();) {
        size_t comma = std::min(specs.find(',', pos), specs.size());
        std::string_view spec = Trim(specs.substr(pos, comma - pos));
        pos = comma + 1;
        if (spec.empty()) continue;
        size_t dash = spec.find('-');
        if (dash == std::string_view::npos) return RangeOutcome::Unsatisfiable;
        std::string_view first = Trim(spec.substr(0, dash)), last = Trim(spec.substr(dash + 1));
        if (first.empty()) {
            // A suffix: the last n bytes.
            auto n = Position(last);
            if (!n) return RangeOutcome::Unsatisfiable;
            // "-0" asks for nothing and an empty file has no last bytes; both count as well formed
            // but missing the file.
            if (*n == 0 || size == 0) {
                overlap_missed = true;
                continue;
            }
            // A suffix longer than the file means all of it: "-100" of 24 bytes gives start 0,
            // length 24.
            int64_t len = std::min(*n, size);
            ranges.push_back({size - len, len});
            continue;
        }
        auto start = Position(first);
        if (!start) return RangeOutcome::Unsatisfiable;
        int64_t end = size - 1;
        if (!last.empty()) {
            auto e = Position(last);
            // An end before the start, as in "5-2", is malformed and refuses the whole header,
            // even if other ranges in it are good.
            if (!e || *e < *start) return RangeOutcome::Unsatisfiable;
            // Positions are inclusive and the end is capped: "20-999" of 24 bytes ends at 23, so
            // the length is 23 - 20 + 1 = 4.
            end = std::min(*e, size - 1);
        }
        if (*start >= size) {  // does not overlap the file
            overlap_missed = true;
            continue;
        }
        ranges.push_back({*start, end - *start + 1});
    }
    // Ranges that miss the file matter only if none hits it. For 24 bytes, "0-3,99-" still yields
    // the single range 0-3, while "99-" alone is unsatisfiable and an empty list means the whole
    // file.
    if (ranges.empty()) return overlap_missed ? RangeOutcome::Unsatisfiable : RangeOutcome::Whole;
    if (ranges.size() > 1) return RangeOutcome::Whole;
    out = ranges.front();
    return RangeOutcome::One;
}

// Whether an If-Match or If-None-Match list holds the "*" that every existing
// file matches. The files carry no entity tag, so no other tag can match.
bool ListsAnyTag(std::string_view header) {
    for (size_t pos = 0; pos <= header.size();) {
        size_t comma = header.find(',', pos);
        // Without a further comma the count is huge and `substr` clamps it to the rest of the
        // header.
        if (Trim(header.substr(pos, comma - pos)) == "*") return true;
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return false;
}

}  // namespace

std::string FormatHTTPDate(system_clock::time_point t) {
    // `floor` rounds down also for times before 1970, where a plain cast would round towards zero.
    time_t tt = system_clock::to_time_t(floor<seconds>(t));
    struct tm tm{};
    gmtime_r(&tt, &tm);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[static_cast<size_t>(tm.tm_wday)],
                  tm.tm_mday, kMonths[static_cast<size_t>(tm.tm_mon)], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return out;
}

void NotFound(Response& resp) {
    resp.status = 404;
    // Drops headers set earlier for a file, so that none of them describes this error text.
    resp.headers.clear();
    resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
    resp.SetHeader("X-Content-Type-Options", "nosniff");
    resp.body = "404 page not found";
}

void ServeContent(const Request& req, Response& resp, std::string_view name, system_clock::time_point modified,
                  int64_t size, int fd) {
    // With fractions kept, a file changed at 10.5 s would look newer than its own "Last-Modified"
    // of 10 s, and a client sending that date back would never get a 304.
    const sys_seconds mtime = floor<seconds>(modified);
    // A file without a usable time gets no date and no date conditions.
    const bool dated = mtime.time_since_epoch().count() > 0;
    if (dated) resp.SetHeader("Last-Modified", FormatHTTPDate(mtime));

    auto header = [&](std::string_view h) { return req.Header(h); };
    // Conditions in the protocol's order: If-Match / If-Unmodified-Since
    // (412), then If-None-Match / If-Modified-Since (304).
    bool failed = false;
    if (auto im = header("If-Match")) {
        failed = !ListsAnyTag(*im);
    } else if (auto ius = header("If-Unmodified-Since"); ius && dated) {
        // A date that cannot be parsed leaves the condition unapplied, and the request goes on as
        // if the header were absent.
        if (auto t = ParseHTTPDate(*ius)) failed = mtime > *t;
    }
    if (failed) {
        resp.status = 412;
        return;
    }
    bool not_modified = false;
    // When "If-None-Match" is present, "If-Modified-Since" is not looked at, even if the tag list
    // does not match.
    if (auto inm = header("If-None-Match")) {
        not_modified = ListsAnyTag(*inm);
    } else if (auto ims = header("If-Modified-Since"); ims && dated) {
        if (auto t = ParseHTTPDate(*ims)) not_modified = mtime <= *t;
    }
    if (not_modified) {
        resp.status = 304;
        return;
    }

    // Set only after the conditions, so 304 and 412 leave without a content type. The extension
    // wins, and the first 512 bytes are read only when it says nothing.
    const char* type = TypeByExtension(name);
    if (type == nullptr) type = SniffType(ReadAt(fd, 0, std::min<int64_t>(size, 512)));
    resp.SetHeader("Content-Type", type);
    resp.SetHeader("Accept-Ranges", "bytes");

    ByteRange range{0, size};
    resp.status = 200;
    if (auto r = header("Range")) {
        // If-Range: the range holds only while the file is the one the client has.
        bool current = true;
        if (auto ir = header("If-Range")) {
            auto t = ParseHTTPDate(*ir);
            // The date must be equal, not merely later. An entity tag here fails to parse as a
            // date, so the range is dropped and the whole file goes out.
            current = dated && t && *t == mtime;
        }
        if (current) {
            switch (ParseRange(*r, size, range)) {
                case RangeOutcome::Whole: range = {0, size}; break;
                case RangeOutcome::One:
                    resp.status = 206;
                    // The end in this header is inclusive: start 20 and length 4 of 24 bytes give
                    // "bytes 20-23/24".
                    resp.SetHeader("Content-Range", "bytes " + std::to_string(range.start) + "-" +
                                                        std::to_string(range.start + range.length - 1) + "/" +
                                                        std::to_string(size));
                    break;
                case RangeOutcome::Unsatisfiable:
                    resp.status = 416;
                    resp.SetHeader("Content-Range", "bytes */" + std::to_string(size));
                    // The body is now a message instead of file content, so the file's type no
                    // longer applies.
                    resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
                    resp.body = "请求的字节范围无效";
                    return;
            }
        }
    }
    // HEAD gets the length that GET would have, although its body stays empty.
    resp.SetHeader("Content-Length", std::to_string(range.length));
    if (req.method != "HEAD") resp.body = ReadAt(fd, range.start, range.length);
}

}  // namespace tellam::infra::uploads
