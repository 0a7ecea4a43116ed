// Answers that misbehave on purpose, so the app's handling of a bad network can be tested.
#pragma once

#include "scenario.h"

#include <atomic>

namespace httplib {
struct Response;
}

namespace zarnel::devserver {

// Sleeps in short slices; false when the server began stopping meanwhile.
bool sleep_unless_stopping(int ms, const std::atomic<bool>& stopping);

// Fills `res` for every kind but "delay", which only postpones the normal answer.
void respond_with_fault(const Fault& fault, httplib::Response& res,
                        const std::atomic<bool>& stopping);

} // namespace zarnel::devserver
