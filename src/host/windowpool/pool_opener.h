#pragma once

#include <memory>

#include "controller/window/window_opener.h"
#include "host/windowpool/popup_pool.h"

namespace tellam::host::windowpool {

// The program's pool behind the openers' interface.
std::shared_ptr<controller::WindowOpener> NewPoolWindowOpener(std::shared_ptr<PopupPool> pool);

}  // namespace tellam::host::windowpool
