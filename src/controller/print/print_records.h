#pragma once

// The request of the bound service "Print" that it decodes itself, declared
// once; the settings, the printers and the test print are the service's
// (service/print/print_records.h).

#include <string>

#include "infra/validator/schema.h"
#include "service/print/print_records.h"

namespace tellam::controller {

using service::PrinterInfo;
using service::PrintSettings;
using service::PrintTestRequest;

struct ResolveOfflinePrintRequest {
    std::string Token;
    bool Send = false;

    static constexpr auto Schema() {
        using R = ResolveOfflinePrintRequest;
        namespace v = infra::validator;
        return v::Record<R>("ResolveOfflinePrintRequest",
                            v::Field("Token", &R::Token, "token", "required", "打印作业令牌"),
                            v::Field("Send", &R::Send, "send"));
    }
};

}  // namespace tellam::controller
