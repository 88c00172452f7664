#pragma once

namespace tellam::testing {

// A TCP port of 127.0.0.1 that was free a moment ago (the system's choice
// for a socket bound to port 0, released again).
int FreeLoopbackPort();

}  // namespace tellam::testing
