#include "demo_home.h"

#include "money.h"
#include "private_files.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace zarnel::devserver {

namespace {

constexpr int kDemoEntries = 36;
constexpr std::int64_t kEntryStep = 5 * 3600;
constexpr int kBannerW = 720;
constexpr int kBannerH = 300;

// ---------------------------------------------------------------- PNG

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, std::uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, crc32(body));
}

// A zlib stream of stored (uncompressed) blocks: no compressor needed.
std::string zlib_stored(const std::string& raw) {
    std::string out = {char(0x78), char(0x01)};
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool final_block = pos + n >= raw.size();
        out.push_back(char(final_block ? 1 : 0));
        out.push_back(char(n & 0xFF));
        out.push_back(char(n >> 8));
        out.push_back(char(~n & 0xFF));
        out.push_back(char((~n >> 8) & 0xFF));
        out.append(raw, pos, n);
        pos += n;
        if (n == 0) break;
    }
    put32(out, (b << 16) | a);
    return out;
}

using Rgb = std::array<int, 3>;

// A diagonal gradient between two colours with a pale disc on the right.
std::string banner_png(Rgb from, Rgb to) {
    std::string raw;
    raw.reserve(std::size_t(kBannerH) * (kBannerW * 3 + 1));
    for (int y = 0; y < kBannerH; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < kBannerW; ++x) {
            const double f = double(x + y) / (kBannerW + kBannerH);
            const int dx = x - kBannerW * 4 / 5, dy = y - kBannerH / 2;
            const bool disc = dx * dx + dy * dy < 110 * 110;
            for (int c = 0; c < 3; ++c) {
                const int v = int(from[c] + (to[c] - from[c]) * f);
                raw.push_back(char(disc ? (v + 255) / 2 : v));
            }
        }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, kBannerW);
    put32(header, kBannerH);
    header += std::string{char(8), char(2), char(0), char(0), char(0)}; // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib_stored(raw));
    chunk(png, "IEND", "");
    return png;
}

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
    FILE* file = create_private_file(path);
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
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
        if (!db.credit(member_id, e)) return false;
        total += amount;
    }
    // The oldest entry brings the sum back to zero.
    const std::int64_t oldest = now - kDemoEntries * kEntryStep;
    return db.credit(member_id, {-total, total > 0 ? "admin" : "adjust", 0, oldest, ""});
}

bool apply_demo_brand(Scenario& scenario, const std::string& state_dir, std::string& error) {
    const auto dir = std::filesystem::path(state_dir) / "www" / "img";
    if (!make_private_directories(dir, error) ||
        !write_file(dir / "demo_banner1.png", banner_png({5, 150, 105}, {15, 23, 42})) ||
        !write_file(dir / "demo_banner2.png", banner_png({247, 197, 30}, {217, 119, 6})) ||
        !write_file(dir / "demo_banner3.png", banner_png({59, 130, 246}, {139, 92, 246}))) {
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
