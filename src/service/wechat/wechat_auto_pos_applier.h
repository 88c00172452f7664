#pragma once

namespace tellam::service {

// The WeChat chat-window monitor as a settings save switches it: on starts
// it, off stops it. Never fails.
class WechatAutoPosApplier {
public:
    virtual ~WechatAutoPosApplier() = default;
    virtual void Apply(bool autoOpenPos) = 0;
};

}  // namespace tellam::service
