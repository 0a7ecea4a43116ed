#include "demo_home.h"

#include "money.h"
#include "png.h"
#include "private_files.h"

#include <filesystem>

namespace zarnel::devserver {

namespace {

constexpr int kDemoEntries = 36;
constexpr std::int64_t kEntryStep = 5 * 3600;
constexpr int kBannerW = 720;
constexpr int kBannerH = 300;

// A diagonal gradient between two colours with a pale disc on the right.
std::string banner_png(Rgb from, Rgb to) {
    return png_rgb(kBannerW, kBannerH, [&](int x, int y) {
        const double f = double(x + y) / (kBannerW + kBannerH);
        const int dx = x - kBannerW * 4 / 5, dy = y - kBannerH / 2;
        const bool disc = dx * dx + dy * dy < 110 * 110;
        Rgb c{};
        for (int i = 0; i < 3; ++i) {
            const int v = int(from[i] + (to[i] - from[i]) * f);
            c[i] = disc ? (v + 255) / 2 : v;
        }
        return c;
    });
}

// ---------------------------------------------------------------- ledger

struct EntryKind {
    const char* type;
    int sign;
    bool earning;
};

constexpr EntryKind kKinds[] = {
    {"sell", -1, false},  {"task", 1, true}, {"sell", -1, false},   {"ref", 1, true},
    {"admin", -1, false}, {"task", 1, true}, {"adjust", -1, false},
};

} // namespace

bool add_demo_ledger(Db& db, std::int64_t member_id, std::int64_t now) {
    Micros total = 0;
    // Every five hours back from now: the latest fall on today.
    for (int i = kDemoEntries - 1; i >= 1; --i) {
        const EntryKind& kind = kKinds[i % std::size(kKinds)];
        const Micros amount = kind.sign * to_micros(4 + (i * 37) % 45 + 0.25 * (i % 4));
        const LedgerEntry e{amount, kind.type, kind.earning ? amount : 0, now - i * kEntryStep, ""};
        if (!db.ledger.credit(member_id, e)) return false;
        total += amount;
    }
    // The oldest entry brings the sum back to zero.
    const std::int64_t oldest = now - kDemoEntries * kEntryStep;
    return db.ledger.credit(member_id, {-total, total > 0 ? "admin" : "adjust", 0, oldest, ""});
}

bool apply_demo_brand(Scenario& scenario, const std::string& state_dir, std::string& error) {
    const auto dir = std::filesystem::path(state_dir) / "www" / "img";
    if (!make_private_directories(dir, error) ||
        !write_private_bytes(dir / "demo_banner1.png", banner_png({5, 150, 105}, {15, 23, 42})) ||
        !write_private_bytes(dir / "demo_banner2.png", banner_png({247, 197, 30}, {217, 119, 6})) ||
        !write_private_bytes(dir / "demo_banner3.png",
                             banner_png({59, 130, 246}, {139, 92, 246}))) {
        error = "cannot write the demo banners under " + dir.string();
        return false;
    }
    const json banners = json::array({
        {{"img", "/img/demo_banner1.png"},
         {"title", "Earn on every order"},
         {"sub", "Buy, confirm, get paid"},
         {"link", "buy"}},
        {{"img", "/img/demo_banner2.png"},
         {"title", "Invite friends"},
         {"sub", "Commission on their orders"},
         {"link", "team"}},
        {{"img", "/img/demo_banner3.png"}, {"title", ""}, {"sub", ""}, {"link", ""}},
    });
    const json state = {
        {"pub",
         {{"brand",
           {{"app_name", "Zarnel"},
            {"icons", json::object()},
            {"icon_mono", json::object()},
            {"banners", banners},
            {"rate_text", "$1"}}}}},
        {"cfg", {{"notice", "Withdrawals are processed within 24 hours."}}},
    };
    return scenario.apply_state(state, error);
}

} // namespace zarnel::devserver
