/*
 * Turns the bytes of a connection into requests, step by step, with the state kept between calls
 * so that input may be cut anywhere. Feed waits for a whole head, ParseHead checks it and picks
 * the body's framing, and FeedBody, FeedChunked and FeedTrailers then consume the rest as it
 * comes. What has been used is erased from the front of the caller's buffer, and what follows a
 * complete request stays there. Refuse ends the request with a status for the caller to send.
 * After Complete, Take must be called before the reader accepts another request.
 */
#include "platform/http/request_reader.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace tellam::platform::http {
namespace {

// A chunk-size line (hexadecimal digits plus extensions) longer than this is
// not a chunk size.
constexpr std::size_t kMaxChunkLine = 1024;

bool TokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower case. It brings no other byte into the range:
    // "@" becomes "`" and "[" becomes "{", both outside a to z, and bytes from 0x80 up stay above
    // "z".
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool Token(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return TokenChar(static_cast<unsigned char>(c)); });
}

std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The comma-separated elements of every header of that name, trimmed and
// without empty ones.
std::vector<std::string> ListElements(const Headers& headers, std::string_view name) {
    std::vector<std::string> out;
    auto [b, e] = headers.equal_range(name);
    for (auto it = b; it != e; ++it) {
        std::string_view v = it->second;
        // The bound is inclusive so that the position just past the last comma is still a valid
        // start. "gzip, chunked" gives "gzip" and "chunked"; elements are lower-cased, which is
        // why callers compare with lower-case literals.
        for (std::size_t pos = 0; pos <= v.size();) {
            std::size_t comma = std::min(v.find(',', pos), v.size());
            auto item = TrimSpace(v.substr(pos, comma - pos));
            if (!item.empty()) out.push_back(base::AsciiLower(item));
            pos = comma + 1;
        }
    }
    return out;
}

// Where the head ends (just after its empty line), or npos. Lines may end in
// a bare LF, as the protocol asks a server to accept.
std::size_t HeadEnd(const std::string& in) {
    // Both patterns start at the LF of the last header line. "GET / HTTP/1.1", "Host: a" and the
    // empty line, with CRLF ends, take 27 bytes: the match is at 24 and the end at 27. Taking the
    // smaller end keeps a later request in the same buffer out of this head.
    std::size_t crlf = in.find("\n\r\n"), lf = in.find("\n\n");
    std::size_t end = std::string::npos;
    if (crlf != std::string::npos) end = crlf + 3;
    if (lf != std::string::npos) end = std::min(end, lf + 2);
    return end;
}

std::string_view CutLine(std::string_view& rest) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // Without a LF the whole rest is the line and nothing remains, so loops that cut until `rest`
    // is empty do end.
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

// Enters a state that Feed reports again on each later call without touching its input. Returning
// the progress value lets callers refuse and leave in one statement.
RequestReader::Progress RequestReader::Refuse(int status, std::string text) {
    phase_ = Phase::Refused;
    refusal_status_ = status;
    refusal_text_ = std::move(text);
    keep_alive_ = false;
    return Progress::Refused;
}

// Runs the step that the current phase asks for. A head is parsed only once its empty line has
// arrived, so until then the bytes stay in `in` and the search for the end starts over with the
// next call. Body and trailer phases consume their bytes at once.
RequestReader::Progress RequestReader::Feed(std::string& in) {
    if (phase_ == Phase::Idle) {
        // Empty lines between requests are tolerated, as clients that end
        // a body with an extra CRLF exist.
        in.erase(0, std::min(in.find_first_not_of("\r\n"), in.size()));
        if (in.empty()) return Progress::NeedMore;
        phase_ = Phase::Head;
    }
    switch (phase_) {
        case Phase::Idle: return Progress::NeedMore;
        case Phase::Done: return Progress::Complete;
        case Phase::Refused: return Progress::Refused;
        case Phase::Body: return FeedBody(in);
        case Phase::Trailers: return FeedTrailers(in);
        case Phase::Head: {
            const std::size_t end = HeadEnd(in);
            if (end == std::string::npos) {
                // Without an end in sight, waiting goes on only while the head could still fit.
                return in.size() > limits_.maxHead ? Refuse(431, "请求头过大") : Progress::NeedMore;
            }
            // The end may arrive in the same read that passes the cap, so a head that is complete
            // is measured too.
            if (end > limits_.maxHead) return Refuse(431, "请求头过大");
            // ParseHead works on views, so the head needs storage of its own before its bytes are
            // erased from `in`.
            const std::string head = in.substr(0, end);
            in.erase(0, end);
            // NeedMore from ParseHead means that a body follows, and part of it may be in `in`
            // already. Returning here would leave those bytes unread until the peer sent more.
            if (auto p = ParseHead(head); p != Progress::NeedMore) return p;
            return FeedBody(in);
        }
    }
    return Progress::NeedMore;
}

RequestReader::Progress RequestReader::ParseHead(std::string_view head) {
    std::string_view line = CutLine(head);
    // METHOD SP target SP HTTP/1.x, single spaces.
    const std::size_t sp1 = line.find(' ');
    // When the first space is missing, npos is passed on, so that one test below covers a line
    // with no space and a line with one.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
        return Refuse(400, "请求行格式不正确");
    }
    std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                     version = line.substr(sp2 + 1);
    // Only targets that begin with a slash are taken, so "*" and absolute URLs are refused. The
    // range leaves printable ASCII without the space; other characters have to come
    // percent-encoded.
    if (!Token(method) || target.empty() || target.front() != '/' ||
        !std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; })) {
        return Refuse(400, "请求行格式不正确");
    }
    // The version sets the default for reuse: on for 1.1, off for 1.0. The Connection header may
    // change it further down.
    if (version == "HTTP/1.1") {
        keep_alive_ = true;
    } else if (version == "HTTP/1.0") {
        keep_alive_ = false;
    } else {
        return version.starts_with("HTTP/") ? Refuse(505, "不支持的协议版本") : Refuse(400, "请求行格式不正确");
    }
    const bool http11 = version == "HTTP/1.1";

    req_ = Request{};
    req_.method = std::string(method);
    const std::size_t q = target.find('?');
    req_.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) req_.query = std::string(target.substr(q + 1));
    while (!head.empty()) {
        std::string_view h = CutLine(head);
        if (h.empty()) break;
        // Folded continuation lines are obsolete, and a space before the
        // colon is how two parsers are made to read different headers.
        if (h.front() == ' ' || h.front() == '\t') return Refuse(400, "请求头格式不正确");
        const std::size_t colon = h.find(':');
        // The name must be a token right up to the colon, which is what refuses "X : a".
        if (colon == std::string_view::npos || !Token(h.substr(0, colon))) return Refuse(400, "请求头格式不正确");
        auto value = TrimSpace(h.substr(colon + 1));
        // A tab is allowed within a value, other control characters are not. The cast keeps bytes
        // from 0x80 up from counting as negative, so UTF-8 text passes.
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; })) {
            return Refuse(400, "请求头格式不正确");
        }
        req_.headers.emplace(std::string(h.substr(0, colon)), std::string(value));
    }

    // HTTP/1.1 requires exactly one Host, so two are refused like none. An HTTP/1.0 request may
    // come without it.
    if (http11 && req_.headers.count("Host") != 1) return Refuse(400, "请求缺少主机名");
    for (const auto& c : ListElements(req_.headers, "Connection")) {
        if (c == "close") keep_alive_ = false;
        if (c == "keep-alive" && !http11) keep_alive_ = true;
    }
    for (const auto& e : ListElements(req_.headers, "Content-Encoding")) {
        if (e != "identity") return Refuse(415, "不支持压缩的请求体");
    }

    const auto te = ListElements(req_.headers, "Transfer-Encoding");
    const bool has_length = req_.headers.count("Content-Length") != 0;
    // Counting the header as well catches one that is present but empty. It yields no elements,
    // yet must not be treated as if no transfer coding had been named; it ends in the 501 below.
    if (!te.empty() || req_.headers.count("Transfer-Encoding")) {
        if (has_length || !http11) return Refuse(400, "请求体长度不明确");
        if (te.size() != 1 || te.front() != "chunked") return Refuse(501, "不支持的传输编码");
        framing_ = Framing::Chunked;
        chunk_ = Chunk::Size;
    } else if (has_length) {
        const auto lengths = ListElements(req_.headers, "Content-Length");
        // Repeated equal lengths are accepted, so "5, 5" counts as 5, while 3 and 4 are refused.
        // Comparing neighbours is enough, because a list whose neighbours are all equal holds one
        // value.
        if (lengths.empty() || std::adjacent_find(lengths.begin(), lengths.end(), std::not_equal_to<>()) != lengths.end()) {
            return Refuse(400, "请求体长度不明确");
        }
        const std::string& l = lengths.front();
        // Eighteen decimal digits fit in 64 bits, so stoull cannot overflow. The digit test
        // matters as well, since stoull itself would accept "-1" and wrap it to a huge number.
        if (l.size() > 18 || !std::all_of(l.begin(), l.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return Refuse(400, "请求体长度不明确");
        }
        remaining_ = std::stoull(l);
        if (remaining_ > limits_.maxBody) return Refuse(413, "请求体过大");
        // A declared length of zero counts as no body, so the request completes with its head and
        // no 100 Continue is offered for it.
        framing_ = remaining_ == 0 ? Framing::None : Framing::Length;
        // The reservation comes after the cap check, so a declared length cannot ask for more
        // memory than `maxBody`.
        req_.body.reserve(static_cast<std::size_t>(remaining_));
    } else {
        framing_ = Framing::None;
    }

    if (auto expect = req_.Header("Expect")) {
        if (base::AsciiLower(*expect) != "100-continue") return Refuse(417, "不支持的 Expect 请求头");
        wants_continue_ = http11 && framing_ != Framing::None;
    }
    if (framing_ == Framing::None) {
        phase_ = Phase::Done;
        return Progress::Complete;
    }
    phase_ = Phase::Body;
    return Progress::NeedMore;
}

// Takes the smaller of what is still due and what is there. With 5 due and "he" in the buffer, 2
// bytes move over and 3 stay due; bytes beyond the fifth are left for the next request.
RequestReader::Progress RequestReader::FeedBody(std::string& in) {
    if (phase_ != Phase::Body) return Feed(in);
    if (framing_ == Framing::Chunked) return FeedChunked(in);
    const auto take = static_cast<std::size_t>(std::min<uint64_t>(remaining_, in.size()));
    req_.body.append(in, 0, take);
    in.erase(0, take);
    remaining_ -= take;
    if (remaining_ > 0) return Progress::NeedMore;
    phase_ = Phase::Done;
    return Progress::Complete;
}

// Walks through size line, data and line end in turn, as often as the buffer allows. `pos` marks
// what has been used and `done_with` erases that much once on the way out, which avoids shifting
// the buffer for each small chunk. An exit without it would feed the same bytes again.
RequestReader::Progress RequestReader::FeedChunked(std::string& in) {
    std::size_t pos = 0;
    auto done_with = [&](Progress p) {
        in.erase(0, pos);
        return p;
    };
    for (;;) {
        std::string_view rest = std::string_view(in).substr(pos);
        switch (chunk_) {
            case Chunk::Size: {
                const std::size_t nl = rest.find('\n');
                if (nl == std::string_view::npos) {
                    // An unfinished size line stays in `in`, so its length has to be bounded here
                    // as well as after its LF is found.
                    return done_with(rest.size() > kMaxChunkLine ? Refuse(400, "分块格式不正确") : Progress::NeedMore);
                }
                if (nl > kMaxChunkLine) return done_with(Refuse(400, "分块格式不正确"));
                std::string_view line = rest.substr(0, nl);
                pos += nl + 1;
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                // Extensions after ";" are dropped: "3;x=y" is a chunk of 3 bytes.
                line = TrimSpace(line.substr(0, line.find(';')));
                // Leading zeros are set aside before digits are counted, so a padded small size is
                // still accepted.
                const std::size_t first = std::min(line.find_first_not_of('0'), line.size());
                if (line.empty() ||
                    !std::all_of(line.begin(), line.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                    return done_with(Refuse(400, "分块格式不正确"));
                }
                // More than 15 significant digits is beyond any cap we set.
                if (line.size() - first > 15) return done_with(Refuse(413, "请求体过大"));
                // A line of zeros leaves no digits after the cut, and stoull would throw on an
                // empty string. Fifteen hexadecimal digits are 60 bits, so the others fit.
                const uint64_t size = first == line.size() ? 0 : std::stoull(std::string(line.substr(first)), nullptr, 16);
                if (size == 0) {
                    phase_ = Phase::Trailers;
                    // FeedTrailers reads from the front of `in`, so the size lines and data walked
                    // over so far must be gone first.
                    in.erase(0, pos);
                    return FeedTrailers(in);
                }
                // The body never exceeds `maxBody`, because each chunk passes this test before its
                // data is taken, so the subtraction cannot wrap. With a cap of 64 and 64 bytes
                // held, a chunk of 1 is refused on its size line alone.
                if (size > limits_.maxBody - req_.body.size()) return done_with(Refuse(413, "请求体过大"));
                remaining_ = size;
                chunk_ = Chunk::Data;
                break;
            }
            case Chunk::Data: {
                const auto take = static_cast<std::size_t>(std::min<uint64_t>(remaining_, rest.size()));
                req_.body.append(rest.substr(0, take));
                pos += take;
                remaining_ -= take;
                if (remaining_ > 0) return done_with(Progress::NeedMore);
                chunk_ = Chunk::DataEnd;
                break;
            }
            case Chunk::DataEnd: {
                if (rest.starts_with("\r\n")) {
                    pos += 2;
                } else if (rest.starts_with("\n")) {
                    pos += 1;
                } else if (rest.empty() || rest == "\r") {
                    // A CR alone may be the first half of a CRLF cut between two reads, so it is
                    // left in place until the next byte decides.
                    return done_with(Progress::NeedMore);
                } else {
                    return done_with(Refuse(400, "分块格式不正确"));
                }
                chunk_ = Chunk::Size;
                break;
            }
        }
    }
}

RequestReader::Progress RequestReader::FeedTrailers(std::string& in) {
    // Trailer fields are read past and dropped: nothing here needs them, and
    // a handler that saw them might take them for headers.
    for (;;) {
        const std::size_t nl = in.find('\n');
        if (nl == std::string::npos) {
            // Lines already erased and the unfinished one count together, so many short trailer
            // lines meet the same cap as a single long one.
            return trailer_bytes_ + in.size() > limits_.maxHead ? Refuse(431, "请求头过大") : Progress::NeedMore;
        }
        trailer_bytes_ += nl + 1;
        if (trailer_bytes_ > limits_.maxHead) return Refuse(431, "请求头过大");
        const bool empty = nl == 0 || (nl == 1 && in[0] == '\r');
        in.erase(0, nl + 1);
        if (empty) {
            phase_ = Phase::Done;
            return Progress::Complete;
        }
    }
}

// Hands the request over and returns to Idle. `keep_alive_` is left as it was, so KeepAlive still
// answers for the request just taken; ParseHead sets it anew for the next one. `chunk_` needs no
// reset either, since choosing chunked framing sets it.
Request RequestReader::Take() {
    Request out = std::move(req_);
    req_ = Request{};
    phase_ = Phase::Idle;
    framing_ = Framing::None;
    remaining_ = 0;
    trailer_bytes_ = 0;
    wants_continue_ = false;
    return out;
}

}  // namespace tellam::platform::http
