#include "platform/sql/errors.h"

#include <string>

namespace tellam::platform::sql {

Error KindError(const Error& kind, std::string_view detail) {
    if (detail.empty()) return Error::WithCause(kind.Text(), kind);
    std::string text = kind.Text();
    text += ": ";
    text += detail;
    return Error::WithCause(std::move(text), kind);
}

}  // namespace tellam::platform::sql
