#pragma once

#include <memory>

#include "controller/window/window_opener.h"
#include "host/windowpool/pool.h"

namespace tellam::host::windowpool {

// The program's pool behind the openers' interface.
std::shared_ptr<controller::WindowOpener> NewPoolWindowOpener(std::shared_ptr<Pool> pool);

}  // namespace tellam::host::windowpool
