/*
 * Builds the handler for phone requests by wrapping handlers in one another. Each middleware takes
 * the next handler and returns one that acts before or after calling it, or answers itself and
 * never calls it. The wrapping happens once, when the chain is built; the innermost lambdas then
 * run per request and share only what they captured, such as the logger and the port.
 */
#include "infra/mobileweb/chain.h"

#include <chrono>

#include <fmt/format.h>

#include "infra/crashlog/crashlog.h"
#include "infra/mobileweb/envelope.h"
#include "infra/mobileweb/network.h"

namespace tellam::infra::mobileweb {

namespace http = platform::http;

http::Middleware Recoverer(std::shared_ptr<logger::Logger> log) {
    return [log](http::Handler next) -> http::Handler {
        return [log, next = std::move(next)](const http::Request& req, http::Response& resp) {
            try {
                next(req, resp);
            } catch (...) {
                crashlog::ReportCurrentException(log, "mobile-web-handler");
                // Starts again from an empty response, so that headers or a partial body set
                // before the throw do not mix with the error envelope.
                resp = http::Response{};
                WriteError(resp, InternalError());
            }
        };
    };
}

http::Middleware AccessLog(std::shared_ptr<logger::Logger> log) {
    return [log](http::Handler next) -> http::Handler {
        return [log, next = std::move(next)](const http::Request& req, http::Response& resp) {
            // A steady clock keeps the duration right even if the system time is changed during
            // the request.
            const auto start = std::chrono::steady_clock::now();
            next(req, resp);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            // A status of 0 means that no handler set one, and it is logged as 200.
            log->Info("手机端 http 请求", {{"method", req.method},
                                          {"path", req.path},
                                          {"status", resp.status == 0 ? 200 : resp.status},
                                          {"duration", fmt::format("{:.3f}ms", took.count())},
                                          {"remote", req.RemoteAddress()}});
        };
    };
}

http::Middleware SecurityHeaders() {
    return [](http::Handler next) -> http::Handler {
        return [next = std::move(next)](const http::Request& req, http::Response& resp) {
            // Set before the call, so a refusal written further in carries them too; WriteError
            // leaves other headers in place.
            resp.SetHeader("X-Content-Type-Options", "nosniff");
            resp.SetHeader("X-Frame-Options", "DENY");
            resp.SetHeader("Referrer-Policy", "no-referrer");
            next(req, resp);
        };
    };
}

http::Middleware ShopNetworkOnly(int port) {
    return [port](http::Handler next) -> http::Handler {
        return [port, next = std::move(next)](const http::Request& req, http::Response& resp) {
            if (!ShopNetworkPeer(req.peerAddress)) {
                return WriteError(resp, NewError(403, "FORBIDDEN", "仅允许店内局域网访问"));
            }
            const auto foreign = NewError(403, "FORBIDDEN", "请求来源不被允许");
            const std::string host = req.Header("Host").value_or("");
            if (!AllowedHost(host, port)) return WriteError(resp, foreign);
            // A page of another site can post to us from the phone's browser;
            // the browser names that site in Origin.
            if (req.method == "POST" && req.path.starts_with("/api/mobile/")) {
                if (auto origin = req.Header("Origin"); origin && *origin != "http://" + host) {
                    return WriteError(resp, foreign);
                }
            }
            next(req, resp);
        };
    };
}

http::Handler Dispatch(std::shared_ptr<const Router> api, http::Handler pages) {
    return [api = std::move(api), pages = std::move(pages)](const http::Request& req, http::Response& resp) {
        // The trailing slash counts: "/api/x" goes to the router, but plain "/api" goes to the
        // pages.
        if (req.path.starts_with("/api/")) return api->Serve(req, resp);
        pages(req, resp);
    };
}

http::Handler NewRequestChain(std::shared_ptr<logger::Logger> log, int port, std::shared_ptr<const Router> api,
                              http::Handler pages) {
    // Built from the inside out, so the wrapper added last runs first. Moving the network guard
    // outside AccessLog would leave its refusals out of the log.
    http::Handler h = Dispatch(std::move(api), std::move(pages));
    h = ShopNetworkOnly(port)(std::move(h));
    h = SecurityHeaders()(std::move(h));
    // Copies the logger, since the next line moves it away.
    h = AccessLog(log)(std::move(h));
    return Recoverer(std::move(log))(std::move(h));
}

}  // namespace tellam::infra::mobileweb
