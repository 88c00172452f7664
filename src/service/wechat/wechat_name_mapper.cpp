/*
 * Turns a chat title into a member nickname by replacing the matches of a configured pattern in
 * the trimmed title. Map reads the settings and has CompileNameMatch build the pattern;
 * MapWechatName then walks the text match by match, and Expand writes the template for each one.
 * Positions are byte offsets into UTF-8 text, so steps past an empty match go by whole characters.
 */
#include "service/wechat/wechat_name_mapper.h"

#include <re2/re2.h>
#include <utf8proc.h>

#include <vector>

#include "base/text.h"
#include "infra/config/keys.h"

namespace tellam::service {
namespace {

// The length of the UTF-8 sequence that starts at `i` (1 for a broken byte).
std::size_t RuneLength(std::string_view s, std::size_t i) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    // utf8proc_iterate gives a negative value for invalid UTF-8; returning 1 then keeps the
    // caller's scan moving.
    return n > 0 ? static_cast<std::size_t>(n) : 1;
}

// Letters, decimal digits and the underscore, in any script.
bool IsNameRune(std::string_view s, std::size_t i, std::size_t& len) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    // `len` is left unset here, so it may be used only after a true result. A broken byte ends a
    // name.
    if (n <= 0) return false;
    len = static_cast<std::size_t>(n);
    if (cp == '_') return true;
    // Chinese characters are in category LO, so "$1先生" reads as one name, "1先生". Combining marks
    // end a name.
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
            return true;
        default:
            return false;
    }
}

// ASCII digits only: a name in another script's digits is looked up as a group name instead.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text of the group `name` (a number or a group name) of one match.
std::string_view GroupText(const re2::RE2& re, const std::vector<re2::StringPiece>& groups, std::string_view name) {
    std::size_t index = 0;
    if (AllDigits(name)) {
        // Nine digits fit any unsigned long, so stoul cannot throw for overflow. A longer number
        // yields empty text, even one padded with zeros.
        if (name.size() > 9) return {};
        index = std::stoul(std::string(name));
    } else {
        const auto& named = re.NamedCapturingGroups();
        auto it = named.find(std::string(name));
        if (it == named.end()) return {};
        index = static_cast<std::size_t>(it->second);
    }
    // Index 0 is the whole match, so "$0" works. A group that took no part has a null data
    // pointer.
    if (index >= groups.size() || groups[index].data() == nullptr) return {};
    return {groups[index].data(), groups[index].size()};
}

// Copies plain text up to each dollar sign, then handles what follows it. With "$$${1}" and group
// 1 "小王", the first two signs give "$" and i becomes 2; "${1}" then gives "小王", and i becomes 6,
// the end.
void Expand(std::string& out, const re2::RE2& re, const std::vector<re2::StringPiece>& groups,
            std::string_view tmpl) {
    std::size_t i = 0;
    while (i < tmpl.size()) {
        const std::size_t dollar = tmpl.find('$', i);
        if (dollar == std::string_view::npos) {
            out.append(tmpl.substr(i));
            return;
        }
        out.append(tmpl.substr(i, dollar - i));
        std::size_t j = dollar + 1;
        if (j < tmpl.size() && tmpl[j] == '$') {
            out.push_back('$');
            i = j + 1;
            continue;
        }
        const bool braced = j < tmpl.size() && tmpl[j] == '{';
        if (braced) ++j;
        const std::size_t nameStart = j;
        std::size_t len = 0;
        while (j < tmpl.size() && IsNameRune(tmpl, j, len)) j += len;
        std::string_view name = tmpl.substr(nameStart, j - nameStart);
        const bool closed = !braced || (j < tmpl.size() && tmpl[j] == '}');
        if (name.empty() || !closed) {
            // Not a reference: the dollar sign is plain text.
            out.push_back('$');
            // Resuming right after the dollar sign, not after the name, keeps the rest as text:
            // "${a-b}" comes out unchanged.
            i = dollar + 1;
            continue;
        }
        out.append(GroupText(re, groups, name));
        i = braced ? j + 1 : j;
    }
}

}  // namespace

Result<std::shared_ptr<const re2::RE2>> CompileNameMatch(std::string_view pattern) {
    // A null pointer is a success here and means "no pattern"; callers must tell it from an error.
    if (base::TrimSpace(pattern).empty()) return std::shared_ptr<const re2::RE2>{};
    re2::RE2::Options opts;
    // RE2 would otherwise log the error itself, besides the one returned below.
    opts.set_log_errors(false);
    auto re = std::make_shared<const re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), opts);
    if (!re->ok()) return Fail(Error::New("正则表达式无效：" + re->error()));
    return re;
}

std::optional<std::string> MapWechatName(const re2::RE2* pattern, std::string_view tmpl, std::string_view title) {
    const std::string text = base::TrimSpace(title);
    if (text.empty()) return std::nullopt;
    if (pattern == nullptr) return text;
    // The groups point into `text`, so it must stay unchanged while the loop turns their pointers
    // into offsets.
    const re2::StringPiece whole(text);
    // One slot more than the capturing groups, for the whole match in slot 0.
    std::vector<re2::StringPiece> groups(static_cast<std::size_t>(pattern->NumberOfCapturingGroups()) + 1);
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    bool matched = false;
    // npos equals no real offset, so an empty match at 0 still counts in the first round.
    std::size_t lastEnd = std::string::npos;
    // The end itself is a valid start, since a pattern may match empty there.
    while (pos <= text.size()) {
        // The whole text goes in with a start offset, not a cut string, so "^" and "\b" still see
        // what stands before `pos`.
        if (!pattern->Match(whole, pos, text.size(), re2::RE2::UNANCHORED, groups.data(),
                            static_cast<int>(groups.size())))
            break;
        const std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
        const std::size_t end = start + groups[0].size();
        // Take "x*" with "-" on "abxc": the match "x" ends at 3, and the empty match at 3 is
        // skipped. `copied` stays 3, so "c" is still written before the match at 4, giving
        // "-a-b-c-".
        if (groups[0].empty() && start == lastEnd) {
            // An empty match right after a match is no match of its own.
            if (start >= text.size()) break;
            pos = start + RuneLength(text, start);
            continue;
        }
        matched = true;
        out.append(text, copied, start - copied);
        Expand(out, *pattern, groups, tmpl);
        copied = end;
        lastEnd = end;
        // An empty match does not advance by itself; without the step the search would find it
        // again at the same place.
        if (groups[0].empty()) {
            if (end >= text.size()) break;
            // The character after an empty match is kept as it is.
            pos = end + RuneLength(text, end);
        } else {
            pos = end;
        }
    }
    // A title the pattern does not fit gives no nickname, rather than passing through unchanged.
    if (!matched) return std::nullopt;
    out.append(text, copied, std::string::npos);
    std::string nickname = base::TrimSpace(out);
    if (nickname.empty()) return std::nullopt;
    return nickname;
}

// A missing logger becomes a discarding one, so Map can log without a check. `cfg` is used
// unchecked and must not be null.
WechatNameMapper::WechatNameMapper(std::shared_ptr<infra::config::Config> cfg,
                                   std::shared_ptr<infra::logger::Logger> log)
    : cfg_(std::move(cfg)), log_(log ? std::move(log) : infra::logger::NewDiscard()) {}

std::optional<std::string> WechatNameMapper::Map(std::string_view title) const {
    const std::string pattern = cfg_->Get(infra::config::keys::WechatNameMatchRegex);
    auto compiled = CompileNameMatch(pattern);
    // Only a failed compile ends here; for a blank pattern `compiled` holds null, and
    // MapWechatName returns the trimmed title.
    if (!compiled) {
        log_->Warn("微信联动：匹配正则无效，本次不联动", {{"pattern", pattern}, {"error", compiled.error()}});
        return std::nullopt;
    }
    return MapWechatName(compiled->get(), cfg_->Get(infra::config::keys::WechatNameReplaceTemplate), title);
}

std::shared_ptr<WechatNameMapper> NewWechatNameMapper(std::shared_ptr<infra::config::Config> cfg,
                                                      std::shared_ptr<infra::logger::Logger> log) {
    return std::make_shared<WechatNameMapper>(std::move(cfg), std::move(log));
}

}  // namespace tellam::service
