#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/error.h"

// The update feed's HTTP client: libcurl with the redirects followed by us,
// so that every hop meets the same rule on scheme and host.
namespace tellam::infra::updater {

inline const Error ErrFeedTooManyRedirects = Error::New("更新源重定向次数过多");
inline const Error ErrDownloadStalled = Error::New("下载更新失败：长时间没有收到数据");
inline const Error ErrFeedTimeout = Error::New("连接更新源超时");
inline const Error ErrFetchStopped = Error::New("程序正在退出，已中断与更新源的连接");

// Whether the program may fetch from `url`: HTTPS anywhere, plain HTTP only
// on this machine (127.0.0.1, ::1, localhost). Fails with the Chinese reason.
[[nodiscard]] Status CheckFeedURL(std::string_view url);

// `ref` resolved against `base` (an absolute `ref` stays as it is).
[[nodiscard]] Result<std::string> ResolveURL(std::string_view base, std::string_view ref);

struct FetchOptions {
    std::string accept;
    // The whole exchange, redirects included; zero: no limit.
    std::chrono::milliseconds timeout{0};
    std::chrono::seconds connectTimeout{15};
    // A transfer slower than 1 KiB/s for this long ends with
    // ErrDownloadStalled; zero: not watched.
    std::chrono::seconds stallWindow{0};
    int maxRedirects = 5;
    // Ends the transfer with ErrFetchStopped within about a second of a
    // stop request, also while the connection is silent.
    std::stop_token stop;
    // Told the final answer's status and its Content-Length (-1: unknown)
    // before the first byte of its body; an error stops the transfer.
    std::function<Status(int status, int64_t contentLength)> onHead;
    // Receives the final answer's body piece by piece; an error stops the
    // transfer and is returned.
    std::function<Status(std::string_view)> onData;
};

struct FetchResult {
    int status = 0;
    std::string url;  // the address that answered, after the redirects
};

// GETs `url`, following at most `maxRedirects` redirects, each checked with
// CheckFeedURL. Proxies come from the environment as libcurl reads them.
[[nodiscard]] Result<FetchResult> Fetch(const std::string& url, const FetchOptions& opts);

}  // namespace tellam::infra::updater
