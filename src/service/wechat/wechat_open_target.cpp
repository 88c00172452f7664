/*
 * Maps the configured text to a known target, falling back to kPos; the fallback is silent for
 * blank text and carries a warning otherwise.
 */
#include "service/wechat/wechat_open_target.h"

#include "base/text.h"
#include "model/enums.h"

namespace tellam::service {

WechatOpenTargetChoice NormalizeWechatOpenTarget(std::string_view configured) {
    const std::string v = base::TrimSpace(configured);
    if (v.empty()) return {std::string(model::WechatOpenTarget::kPos), {}};
    // Case counts: "POS" is unknown.
    for (auto known : model::WechatOpenTarget::kValues)
        if (v == known) return {v, {}};
    return {std::string(model::WechatOpenTarget::kPos), "未知的打开窗口取值 " + v};
}

}  // namespace tellam::service
