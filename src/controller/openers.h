#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"

// Windows of areas that other parts of the desktop open (the message
// centre's buttons, the menu, the AI connector) while the area itself lives
// elsewhere: the one set of these openers in the program.
namespace tellam::controller {

// The member detail window of one member.
class MemberOpener {
public:
    virtual ~MemberOpener() = default;
    [[nodiscard]] virtual Status OpenDetailWindow(uint64_t memberID) = 0;
};

// The detail window of one count card.
class TimesCardOpener {
public:
    virtual ~TimesCardOpener() = default;
    [[nodiscard]] virtual Status OpenDetailWindow(uint64_t cardID) = 0;
};

// The update window.
class UpdateOpener {
public:
    virtual ~UpdateOpener() = default;
    [[nodiscard]] virtual Status OpenUpdateWindow() = 0;
};

struct Openers {
    std::shared_ptr<MemberOpener> member;
    std::shared_ptr<TimesCardOpener> timesCard;
    std::shared_ptr<UpdateOpener> update;
};

}  // namespace tellam::controller
