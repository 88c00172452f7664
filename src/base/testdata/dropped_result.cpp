// Compiled, never linked, by the checks in cmake/warnings.cmake: each macro
// selects one way of leaving a Result unused, and only the drop through
// Ignore with a reason may build. The casts to void build as they stand (the
// language allows them); scripts/check-void-casts refuses those of a Result.
#include "base/error.h"

namespace {

tellam::Status Save() { return tellam::Ok(); }
tellam::Result<int> Count() { return 1; }
[[nodiscard]] int Plain() { return 1; }

}  // namespace

void Caller() {
#if defined(TELLAM_DROP_STATUS)
    Save();
#elif defined(TELLAM_DROP_RESULT)
    Count();
#elif defined(TELLAM_IGNORE_WITHOUT_REASON)
    tellam::Ignore(Save(), "");
#elif defined(TELLAM_VOID_STATUS)
    (void)Save();
#elif defined(TELLAM_VOID_RESULT)
    (void)Count();
#elif defined(TELLAM_STATIC_VOID_RESULT)
    static_cast<void>(Count());
#elif defined(TELLAM_VOID_HAS_VALUE)
    (void)Save().has_value();
#elif defined(TELLAM_VOID_OTHER)
    (void)Plain();
    int unused = 0;
    (void)unused;
    tellam::Ignore(Count(), "the count is only informative");
#else
    tellam::Ignore(Save(), "nothing to save");
    tellam::Ignore(Count(), "the count is only informative");
#endif
}
