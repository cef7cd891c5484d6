#pragma once
// Runs one piece of game code for the engine (a component callback, a task step, a click handler): an
// exception is reported through the log and never passed on, so one faulty component cannot stop a frame.
// Internal to src/platform/.
#include <exception>

#include "platform/Log.h"

namespace platform {

template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogMessage(LogType::Exception, e.what());
    } catch (...) {
        LogMessage(LogType::Exception, "unknown exception");
    }
}

}  // namespace platform
