/*
 * Puts the reason after the sentinel's text and keeps the sentinel as cause.
 */
#include "platform/spooler/spooler.h"

namespace tellam::platform::spooler {

Error Unavailable(std::string_view reason) {
    return Error::WithCause(ErrPrinterUnavailable.Text() + ": " + std::string(reason), ErrPrinterUnavailable);
}

}  // namespace tellam::platform::spooler
