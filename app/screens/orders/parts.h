#pragma once
// What the order screens share: the root, the router, the member's records,
// the server client and the clock.
namespace zarnel {

class Clock;
class Net;
class Root;
class Router;
class Session;

struct OrdersParts {
    Root& root;
    Router& router;
    Session& session;
    Net& net;
    Clock& clock;
};

} // namespace zarnel
