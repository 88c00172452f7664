#pragma once

// The answers and the structured error of the WeChat quick action,
// declared once.

#include <string>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::service {

namespace vd = infra::validator;

struct WechatAppState {
    bool Enabled = false;
    bool Supported = false;

    static constexpr auto Schema() {
        using R = WechatAppState;
        return vd::Record<R>("WechatAppState", vd::Field("Enabled", &R::Enabled, "enabled"),
                             vd::Field("Supported", &R::Supported, "supported"));
    }
};

// Why WeChat could not be opened, for the pages to tell by `Kind`; the
// cause of the call error. The error's text is `Message`.
struct WechatOpenError {
    model::WechatOpenErrorKind Kind;
    std::string Message;

    static constexpr auto Schema() {
        using R = WechatOpenError;
        return vd::Record<R>("WechatOpenError", vd::Field("Kind", &R::Kind, "kind"),
                             vd::Field("Message", &R::Message, "message"));
    }
};

}  // namespace tellam::service
