#pragma once

#include <optional>
#include <string>

#include "base/error.h"

namespace tellam::infra::docproc {

// Why a file cannot be printed. It travels as the payload of an Error
// (`err.As<RejectError>()`), whose text is `Reason` alone, or `Reason`, ": "
// and the cause's text; the cause, when there is one, is also the Error's
// cause, so `Is` finds a sentinel beneath it.
struct RejectError {
    std::string Code;    // one of the print service's codes ("invalid", "office_timeout", …)
    std::string Reason;  // a complete Chinese sentence for the user
    std::optional<tellam::Error> Err;

    tellam::Error ToError() const;
};

// A refusal with `code` and `reason`, and the cause when given.
tellam::Error Reject(std::string code, std::string reason);
tellam::Error Reject(std::string code, std::string reason, const tellam::Error& cause);

// A failure the office converter reported, with the texts as the conversion
// program wrote them. Like RejectError it travels as an Error's payload; its
// text is `Message`, or `Message`, ": " and the cause's text.
struct ConversionError {
    std::string Code;
    std::string Stage;
    std::string Message;
    std::string Detail;
    std::optional<tellam::Error> Err;

    tellam::Error ToError() const;
};

}  // namespace tellam::infra::docproc
