/*
 * Downloads over HTTP with libcurl and decides which addresses may be contacted. Fetch performs
 * one request per hop and follows redirects in its own loop, so CheckFeedURL judges each new
 * address before anything connects to it. A Transfer on the loop's stack ties a hop to the C
 * callbacks: OnWrite passes head and body to the caller's functions, OnProgress watches the stop
 * token, and both leave their reason in `failure`. Fetch looks at that reason before curl's return
 * code, which would only say that a callback aborted.
 */
#include "infra/updater/fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/text.h"

namespace tellam::infra::updater {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

// call_once makes concurrent first callers wait until libcurl is ready; the public functions call
// this before they touch curl, so their callers need no set-up.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl_url_get allocates the text, so it is copied and released with curl_free. A part the URL
// lacks comes back as an empty string.
std::string Part(CURLU* u, CURLUPart part) {
    char* out = nullptr;
    if (curl_url_get(u, part, &out, 0) != CURLUE_OK || out == nullptr) return {};
    std::string s(out);
    curl_free(out);
    return s;
}

Error Refused(std::string_view url) {
    return Error::New("更新地址不安全，已拒绝：" + std::string(url) + "（只允许 HTTPS；HTTP 仅限本机地址）");
}

// Made anew for each hop, so that `headDone` and `redirect` describe one answer only. The pointers
// are borrowed from Fetch.
struct Transfer {
    const FetchOptions* opts = nullptr;
    CURL* easy = nullptr;
    bool headDone = false;
    bool redirect = false;
    std::optional<Error> failure;
};

// libcurl calls this at least once a second during a transfer, data or not.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->opts->stop.stop_requested()) return 0;
    t->failure = ErrFetchStopped;
    // A non-zero result makes curl abort the transfer.
    return 1;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Headers precede the body, so the status is known by the first chunk and the head is reported
    // once.
    if (!t->headDone) {
        t->headDone = true;
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        t->redirect = status >= 300 && status < 400;
        if (!t->redirect && t->opts->onHead) {
            curl_off_t length = -1;
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (auto st = t->opts->onHead(static_cast<int>(status), length); !st) {
                t->failure = st.error();
                return CURL_WRITEFUNC_ERROR;
            }
        }
    }
    // Returning the full count tells curl the bytes were taken; a redirect's own page must not
    // reach onData.
    if (t->redirect) return n;
    if (t->opts->onData) {
        if (auto st = t->opts->onData(std::string_view(data, n)); !st) {
            t->failure = st.error();
            return CURL_WRITEFUNC_ERROR;
        }
    }
    return n;
}

}  // namespace

Status CheckFeedURL(std::string_view url) {
    GlobalInit();
    UrlPtr u(curl_url());
    std::string text(url);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return Fail("更新地址无效：" + text);
    }
    std::string scheme = base::AsciiLower(Part(u.get(), CURLUPART_SCHEME));
    std::string host = base::AsciiLower(Part(u.get(), CURLUPART_HOST));
    if (host.empty()) return Fail("更新地址无效：" + text);
    if (scheme == "https") return Ok();
    if (scheme == "http" && (host == "127.0.0.1" || host == "[::1]" || host == "localhost")) return Ok();
    return Fail(Refused(url));
}

Result<std::string> ResolveURL(std::string_view base, std::string_view ref) {
    GlobalInit();
    UrlPtr u(curl_url());
    std::string b(base), r(ref);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, b.c_str(), 0) != CURLUE_OK ||
        curl_url_set(u.get(), CURLUPART_URL, r.c_str(), 0) != CURLUE_OK) {
        return Fail("更新地址无效：" + r);
    }
    return Part(u.get(), CURLUPART_URL);
}

Result<FetchResult> Fetch(const std::string& url, const FetchOptions& opts) {
    GlobalInit();
    EasyPtr easy(curl_easy_init());
    if (!easy) return Fail("无法初始化网络连接");
    // Taken once, outside the loop, so that all hops share one time budget.
    const auto started = std::chrono::steady_clock::now();
    std::string current = url;
    for (int hop = 0;; ++hop) {
        TL_CHECK(CheckFeedURL(current));
        CURL* c = easy.get();
        // Clears the options, and with them the pointers to the last hop's Transfer and headers,
        // but keeps live connections for reuse.
        curl_easy_reset(c);
        Transfer t;
        t.opts = &opts;
        t.easy = c;
        curl_slist* headers = nullptr;
        std::string accept = "Accept: " + opts.accept;
        headers = curl_slist_append(headers, accept.c_str());
        // curl does not copy the header list, so it must live until the transfer is over.
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headers, curl_slist_free_all);
        curl_easy_setopt(c, CURLOPT_URL, current.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for timeouts, which is unsuitable in a program with
        // threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opts.connectTimeout.count() * 1000));
        curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(c, CURLOPT_TCP_KEEPIDLE, 30L);
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
        curl_easy_setopt(c, CURLOPT_EXPECT_100_TIMEOUT_MS, 1000L);
        curl_easy_setopt(c, CURLOPT_USERAGENT, "tellam-updater");
        if (opts.timeout.count() > 0) {
            auto left = opts.timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started);
            // curl reads a timeout of 0 as no limit, so an exhausted budget must end here. With 30
            // s allowed and 12 s spent, 18000 ms are set below.
            if (left.count() <= 0) return Fail(ErrFeedTimeout);
            curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        }
        if (opts.stallWindow.count() > 0) {
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1024L);
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(opts.stallWindow.count()));
        }
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        if (opts.stop.stop_possible()) {
            if (opts.stop.stop_requested()) return Fail(ErrFetchStopped);
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        }
        CURLcode rc = curl_easy_perform(c);
        if (t.failure) return Fail(*t.failure);
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            // Only the stall watch can end a transfer without an overall limit.
            return Fail(opts.timeout.count() > 0 ? ErrFeedTimeout : ErrDownloadStalled);
        }
        if (rc != CURLE_OK) {
            return Fail(Error::WithDetail("连接更新源失败：" + std::string(curl_easy_strerror(rc)),
                                          current));
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400) {
            char* next = nullptr;
            // curl gives the absolute target, or null without a Location header, in which case the
            // 3xx is the final answer. The handle owns the string, so it is copied before the next
            // reset.
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
            if (next != nullptr) {
                // `hop` is 0 for the first request: with a maximum of 5, a redirect answered at
                // hop 5, the sixth request, is refused.
                if (hop >= opts.maxRedirects) return Fail(ErrFeedTooManyRedirects);
                current = next;
                continue;
            }
        }
        if (!t.headDone && opts.onHead) {
            // An answer without a body: its head was never handed over.
            curl_off_t length = -1;
            curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            TL_CHECK(opts.onHead(static_cast<int>(status), length));
        }
        // Error statuses such as 404 also arrive here as a success; the caller has to look at
        // `status`.
        return FetchResult{static_cast<int>(status), current};
    }
}

}  // namespace tellam::infra::updater
