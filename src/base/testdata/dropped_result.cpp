// Compiled, never linked, by the checks in cmake/warnings.cmake: each macro
// selects one way of leaving a Result unused, and only the drop through
// Ignore with a reason may build.
#include "base/error.h"

namespace {

tellam::Status Save() { return tellam::Ok(); }
tellam::Result<int> Count() { return 1; }

}  // namespace

void Caller() {
#if defined(TELLAM_DROP_STATUS)
    Save();
#elif defined(TELLAM_DROP_RESULT)
    Count();
#elif defined(TELLAM_IGNORE_WITHOUT_REASON)
    tellam::Ignore(Save(), "");
#else
    tellam::Ignore(Save(), "nothing to save");
    tellam::Ignore(Count(), "the count is only informative");
#endif
}
