// The demo's announcement: a welcome card with a picture from the site files.
#pragma once

#include "db.h"

#include <string>

namespace zarnel::devserver {

// Where the picture is served, and its size in pixels.
inline constexpr const char* kDemoAnnouncePicture = "/img/demo_announce.png";
inline constexpr int kDemoAnnounceW = 1200;
inline constexpr int kDemoAnnounceH = 500;

// Writes the picture under <state>/www/img/ and, when no announcement was ever published,
// publishes the welcome card. The demo's own members count as having seen it, so their pages
// open as they are; a member who registers meets it at the first sign-in.
bool seed_demo_announcement(Db& db, const std::string& state_dir, std::string& error);

} // namespace zarnel::devserver
