#pragma once

#include <memory>

#include "infra/logger/logger.h"
#include "infra/mobileweb/router.h"
#include "platform/http/http.h"

// The wrappers every phone request passes, outermost first: the panic guard,
// the access log, the security headers, the shop-network guard, then the
// dispatch between the API and the pages.
namespace tellam::infra::mobileweb {

// A handler that throws is recorded in the crash log as
// "mobile-web-handler" and answered 500 "INTERNAL_ERROR" in the envelope.
platform::http::Middleware Recoverer(std::shared_ptr<logger::Logger> log);

// "手机端 http 请求" at Info with method, path, status, duration and remote,
// after the answer is made.
platform::http::Middleware AccessLog(std::shared_ptr<logger::Logger> log);

// nosniff, no framing, no referrer, on every answer.
platform::http::Middleware SecurityHeaders();

// Serves only peers of the shop's network (else 403 "仅允许店内局域网访问"),
// only requests whose Host names this server at `port`, and API posts only
// from its own pages (a foreign Origin; both 403 "请求来源不被允许").
platform::http::Middleware ShopNetworkOnly(int port);

// "/api/" to the router, everything else to the pages.
platform::http::Handler Dispatch(std::shared_ptr<const Router> api, platform::http::Handler pages);

// The whole chain around Dispatch.
platform::http::Handler NewRequestChain(std::shared_ptr<logger::Logger> log, int port,
                                        std::shared_ptr<const Router> api, platform::http::Handler pages);

}  // namespace tellam::infra::mobileweb
