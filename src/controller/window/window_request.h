#pragma once

#include <cstdint>
#include <string>

namespace tellam::controller {

// The first size of a popup window and the least it may be made (0: no
// floor); a remembered size replaces the first one, never the floor.
struct WindowSize {
    int Width = 0;
    int Height = 0;
    int MinWidth = 0;
    int MinHeight = 0;
};

// One window wish of an opener, as the popup window pool of the desktop host
// takes it. A window that shows one record has as kind
// the window kind, "-" and the record id ("member-detail-12"), as route the
// kind's path with the id last ("/member-detail/12") and as size key the
// bare kind ("member-detail"), so that every record's window shares one size.
struct WindowRequest {
    std::string Kind;   // one window per kind exists at a time
    std::string Route;  // hash-router path, beginning with "/"
    std::string Title;  // also the title in the pool's window list
    int Width = 0;      // used when no remembered size applies
    int Height = 0;
    int MinWidth = 0;  // 0: none; also the floor of remembered sizes
    int MinHeight = 0;
    std::string SizeKey;      // empty: the size is neither restored nor recorded
    std::string SwitchEvent;  // sent with SwitchID to a reused window
    std::uint64_t SwitchID = 0;  // 0: no switch event
    std::string ReuseEvent;   // sent with null to a reused window
    bool Present = false;     // force the window to the foreground once visible
};

}  // namespace tellam::controller
