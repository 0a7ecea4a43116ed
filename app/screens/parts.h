#pragma once
// What every screen area is given: the root (toasts and layers go on it), the
// page host, the navigator, the member's records, the server client and the
// clock.
namespace zarnel {

class Clock;
class Navigator;
class Net;
class PageHost;
class Root;
class Session;

struct ScreenParts {
    Root& root;
    PageHost& pages;
    Navigator& nav;
    Session& session;
    Net& net;
    Clock& clock;
};

} // namespace zarnel
