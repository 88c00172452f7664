#pragma once

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace tellam {

// A failure of the JSON library in the operator's words: "内容不是有效的 JSON"
// for text that does not parse, "参数格式不正确" for a value of the wrong kind,
// "数值超出范围" for one too large. The library's own message
// ("[json.exception.type_error.302] type must be string, but is number") is
// the detail, for the log only. Every JSON exception that reaches an error is
// worded here.
Error JsonError(const nlohmann::json::exception& e);

}  // namespace tellam
