// Answers that misbehave on purpose, so the app's handling of a bad network can be tested.
#pragma once

#include "scenario.h"

#include <atomic>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace zarnel::devserver {

// Sleeps in short slices; false when the server began stopping meanwhile.
bool sleep_unless_stopping(int ms, const std::atomic<bool>& stopping);

// Closes the connection that `req` came on, without a byte of answer: the
// server read the request whole and then went away.
void hang_up(const httplib::Request& req);

// Fills `res` for every kind but "delay", which only postpones the normal answer,
// and "hangup", which leaves no answer to fill.
void respond_with_fault(const Fault& fault, httplib::Response& res,
                        const std::atomic<bool>& stopping);

} // namespace zarnel::devserver
