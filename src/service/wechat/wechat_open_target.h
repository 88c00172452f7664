#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tellam::service {

// The window auto-open shows, from the configured text: "pos", "memberDetail",
// "recharge" or "none" exactly as written (after trimming); blank is "pos";
// anything else is "pos" with the warning "未知的打开窗口取值 <value>".
struct WechatOpenTargetChoice {
    std::string target;
    std::string warning;  // empty when the value was accepted
};
WechatOpenTargetChoice NormalizeWechatOpenTarget(std::string_view configured);

}  // namespace tellam::service
