/*
 * Builds the layer's errors: a given kind becomes the cause, so callers can test for it whatever
 * the text says.
 */
#include "platform/sql/errors.h"

#include <string>

namespace tellam::platform::sql {

Error KindError(const Error& kind, std::string_view detail) {
    // Without a detail the colon is dropped and the text is the kind's own.
    if (detail.empty()) return Error::WithCause(kind.Text(), kind);
    std::string text = kind.Text();
    text += ": ";
    text += detail;
    return Error::WithCause(std::move(text), kind);
}

Error EngineFailure(const Error& kind, std::string_view engine_message) {
    return Error::WithDetail(kind.Text(), std::string(engine_message), kind);
}

Error EngineFailure(std::string_view reason, std::string_view engine_message) {
    return Error::WithDetail("数据库操作失败: " + std::string(reason), std::string(engine_message));
}

}  // namespace tellam::platform::sql
