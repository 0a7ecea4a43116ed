#include "demo_profile.h"

#include "accounts.h"
#include "demo.h"
#include "png.h"
#include "private_files.h"

#include <filesystem>

namespace zarnel::devserver {

namespace {

constexpr int kAvatarSize = 128;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// Documentation addresses (RFC 5737): stored text only, nothing is sent to them.
constexpr const char* kSharedIp = "203.0.113.7";
constexpr const char* kAdminOnlyIp = "198.51.100.23";
constexpr const char* kFamilyIp = "192.0.2.61";

struct AvatarLook {
    Rgb background;
    Rgb figure;
};

constexpr AvatarLook kLooks[kDemoAvatars] = {
    {{247, 197, 30}, {120, 53, 15}}, {{16, 185, 129}, {6, 78, 59}},
    {{59, 130, 246}, {30, 58, 138}}, {{239, 68, 68}, {127, 29, 29}},
    {{139, 92, 246}, {59, 7, 100}},  {{20, 184, 166}, {19, 78, 74}},
};

// A head and shoulders on a plain background, lighter towards the top.
std::string avatar_png(const AvatarLook& look) {
    const int s = kAvatarSize;
    return png_rgb(s, s, [&](int x, int y) {
        const int hx = x - s / 2, hy = y - s * 2 / 5;
        const bool head = hx * hx + hy * hy < (s / 5) * (s / 5);
        const int bx = x - s / 2, by = y - s;
        const bool body = bx * bx + by * by < (s * 2 / 5) * (s * 2 / 5);
        if (head || body) return look.figure;
        const int lift = (s - y) * 40 / s;
        return Rgb{look.background[0] + lift, look.background[1] + lift, look.background[2] + lift};
    });
}

std::string avatar_path(int n) {
    return "/img/demo_avatar" + std::to_string(n) + ".png";
}

struct Person {
    const char* email;
    const char* password;
};

constexpr Person kFrozen = {"shared1@zarnel.test", "Shared1234"};
constexpr Person kBanned = {"shared2@zarnel.test", "Shared1234"};

struct Sighting {
    std::int64_t member_id;
    const char* ip;
    const char* device;
    std::int64_t ago; // seconds before now
    std::int64_t times;
};

} // namespace

bool apply_demo_avatars(Scenario& scenario, const std::string& state_dir, std::string& error) {
    const auto dir = std::filesystem::path(state_dir) / "www" / "img";
    json avatars = json::array();
    bool written = make_private_directories(dir, error);
    for (int n = 1; written && n <= kDemoAvatars; ++n) {
        written = write_private_bytes(dir / ("demo_avatar" + std::to_string(n) + ".png"),
                                      avatar_png(kLooks[n - 1]));
        avatars.push_back({{"id", std::to_string(n)}, {"url", avatar_path(n)}});
    }
    if (!written) {
        error = "cannot write the demo avatars under " + dir.string();
        return false;
    }
    return scenario.apply_state({{"cfg", {{"avatars", avatars}}}}, error);
}

bool seed_demo_people(Db& db, std::int64_t demo_id, std::int64_t secure_id, std::int64_t now,
                      std::string& error) {
    const DemoAccount& admin = demo_accounts().at(2);
    if (db.members.by_email(admin.email)) return true;
    const auto admin_id =
        create_account(db, {admin.email, admin.password, false, "", 0, 0, true, kAdminOnlyIp}, now)
            .id;
    const auto frozen_id =
        create_account(
            db, {kFrozen.email, kFrozen.password, false, "", 12.75, demo_id, false, kSharedIp}, now)
            .id;
    const auto banned_id =
        create_account(db, {kBanned.email, kBanned.password, false, "", 0, 0, false, kSharedIp},
                       now)
            .id;
    if (!admin_id || !frozen_id || !banned_id ||
        !db.members.set_avatar(*admin_id, "1", avatar_path(1)) || !db.members.freeze(*frozen_id) ||
        !db.members.set_banned(*banned_id, true) ||
        !db.wallets.add(*banned_id, {0, "nagad", "Nagad", "01898765432"})) {
        error = "demo administrator: the accounts could not be written";
        return false;
    }
    const Sighting sightings[] = {
        {*admin_id, kAdminOnlyIp, "Pixel 8 / Android 15", 3 * kDay, 4},
        {*admin_id, kSharedIp, "Pixel 8 / Android 15", 2 * kHour, 14},
        {demo_id, kSharedIp, "Redmi Note 12 / Android 13", 5 * kHour, 9},
        {demo_id, kFamilyIp, "Redmi Note 12 / Android 13", 1 * kHour, 21},
        {secure_id, kFamilyIp, "Galaxy A54 / Android 14", 2 * kDay, 6},
        {*frozen_id, kSharedIp, "Galaxy A14 / Android 13", 6 * kDay, 3},
        {*banned_id, kSharedIp, "", 9 * kDay, 1},
    };
    for (const Sighting& s : sightings) {
        if (!db.sessions.record_sighting(s.member_id, s.ip, s.device, now - s.ago, s.times)) {
            error = "demo administrator: the addresses could not be written";
            return false;
        }
    }
    return true;
}

} // namespace zarnel::devserver
