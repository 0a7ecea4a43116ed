#pragma once
// The links the app hands to the system to open, and the schemes each place
// may open: whatever else a server sends there stays unopened.
#include <QUrl>

namespace zarnel {

class Platform;

namespace links {

// The places that open links with the system.
enum class Place {
    Banner,      // a home banner's link
    UpdatePage,  // the forced update's download page
    LiveSupport, // the operator's live-support contact
    Enrolment,   // the authenticator enrolment link
    Share,       // the business card's share links
};

// Whether `url` may be opened from `place`.
bool allowed(Place place, const QUrl& url);
// Opens `url` with the system when `place` allows it; false when it was not
// opened (refused here or by the system).
bool open(Platform& platform, Place place, const QUrl& url);

} // namespace links
} // namespace zarnel
