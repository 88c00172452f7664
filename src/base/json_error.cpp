#include "base/json_error.h"

namespace tellam {
namespace {

// The library numbers its exceptions by kind: 1xx parse, 2xx iterator,
// 3xx type, 4xx range, 5xx everything else.
const char* JsonReason(int id) {
    if (id >= 100 && id < 200) return "内容不是有效的 JSON";
    if (id >= 400 && id < 500) return "数值超出范围";
    return "参数格式不正确";
}

}  // namespace

Error JsonError(const nlohmann::json::exception& e) { return Error::WithDetail(JsonReason(e.id), e.what()); }

}  // namespace tellam
