#pragma once

#include <functional>

#include "host/windowsize/size.h"

namespace tellam::host::windowsize {

// What remembering a window's size needs of a shell window.
class SizedWindow {
public:
    virtual ~SizedWindow() = default;
    virtual Size CurrentSize() = 0;
    virtual bool IsMaximised() = 0;
    virtual bool IsFullscreen() = 0;
    virtual bool IsMinimised() = 0;
    // Calls `hook` after every change of the window's size, on a thread of
    // the shell, for as long as the window exists.
    virtual void OnResized(std::function<void()> hook) = 0;
};

}  // namespace tellam::host::windowsize
