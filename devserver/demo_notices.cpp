#include "demo_notices.h"

#include "demo.h"
#include "png.h"
#include "private_files.h"

#include <filesystem>

namespace zarnel::devserver {

namespace {

// Green to navy from left to right, with a pale yellow coin in the middle.
std::string announce_png() {
    return png_rgb(kDemoAnnounceW, kDemoAnnounceH, [](int x, int y) {
        constexpr Rgb from{5, 150, 105};
        constexpr Rgb to{15, 23, 42};
        const double f = double(x) / kDemoAnnounceW;
        const int dx = x - kDemoAnnounceW / 2, dy = y - kDemoAnnounceH / 2;
        if (dx * dx + dy * dy < 150 * 150) return Rgb{254, 240, 138};
        Rgb c{};
        for (int i = 0; i < 3; ++i)
            c[i] = int(from[i] + (to[i] - from[i]) * f);
        return c;
    });
}

} // namespace

bool seed_demo_announcement(Db& db, const std::string& state_dir, std::string& error) {
    const auto dir = std::filesystem::path(state_dir) / "www" / "img";
    if (!make_private_directories(dir, error) ||
        !write_private_bytes(dir / "demo_announce.png", announce_png())) {
        error = "cannot write the demo announcement's picture under " + dir.string();
        return false;
    }
    if (db.notices.announcement()) return true;
    Announcement a;
    a.image = kDemoAnnouncePicture;
    a.title = "Welcome to Zarnel";
    a.text = "Take an order on the Buy page, pay exactly the amount shown and enter the "
             "transaction hash. The amount and your reward are credited as soon as the payment "
             "is confirmed.";
    a.shows = 1;
    const auto v = db.notices.set_announcement(a);
    if (!v) {
        error = "the demo announcement could not be stored";
        return false;
    }
    for (const DemoAccount& account : demo_accounts())
        if (const auto member = db.members.by_email(account.email))
            db.notices.note_announcement_seen(member->id, *v);
    return true;
}

} // namespace zarnel::devserver
