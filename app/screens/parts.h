#pragma once
// What every screen area is given: the root (toasts and layers go on it), the
// page host, the navigator, the member's records, the server client, the
// clock, the platform (opening links with the system) and the flows (the
// scope every wait of a screen goes through, shell/flow.h).
namespace zarnel {

class Clock;
class Flows;
class Navigator;
class Net;
class PageHost;
class Platform;
class Root;
class Session;

struct ScreenParts {
    Root& root;
    PageHost& pages;
    Navigator& nav;
    Session& session;
    Net& net;
    Clock& clock;
    Platform& platform;
    Flows& flows;
};

} // namespace zarnel
