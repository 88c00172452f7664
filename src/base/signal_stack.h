#pragma once

// An alternate signal stack for the calling thread. A handler of a fatal
// signal runs on the stack of the thread that failed; when the failure is
// that stack running out, only an alternate stack lets the handler run at
// all. The stack belongs to one thread and new threads start without one, so
// every thread the program starts asks for its own first thing.
namespace tellam::base {

// Gives the calling thread an alternate signal stack for the rest of its
// life (released when the thread ends); a thread that already has one keeps
// it. False when none could be set up: the thread then runs without one.
bool UseSignalStack();

}  // namespace tellam::base
