#pragma once
// Navigation facts that need no widget: the route table, and the file
// nav.cfg that remembers the last page.
//
// The route table is the one place that describes a page the navigator opens
// by name: its title, where its back button leads, the bottom-bar tab it
// lights, whether a launch may reopen it and whether a link from server
// content may open it. A new page is its files, one row here (its typed
// value in `routes`, listed in nav.cpp) and one registration of its builder in
// its own area.
#include <QJsonValue>
#include <QString>
#include <optional>
#include <span>

namespace zarnel {
class Clock;
class Session;
} // namespace zarnel

namespace zarnel::proto {
struct HistoryOrder;
struct TaskRecord;
} // namespace zarnel::proto

namespace zarnel::nav {

struct Route {
    const char* name;
    // Key of the standard page's title ("" for none); a "%s" in it is filled
    // by the page.
    const char* title;
    // Route of the page's back button; "" for none.
    const char* back;
    // The tab it lights ("" for none); nullptr leaves the bar as it is (pages
    // opened from inside another one).
    const char* lights;
    // A launch within RESTORE_WINDOW_S may reopen it by going to it. Routes
    // whose page needs its argument are reopened by their area instead.
    bool restorable;
    // A link from server content (the home banners) may open it.
    bool link;
    // Going to it makes it the last page, which a launch may reopen. The
    // pages of the launch and the pages opened from inside another one with
    // what that one showed leave the last page as it was.
    bool remembered = true;
};

// The argument of a route whose page needs none.
struct None {};

// A route with the type of the argument its page is opened with: the
// navigator's `go(page, arg)` takes exactly that type, and the builder of the
// page is handed it back as it was given.
template <class Arg> struct Page { Route row; };

// What the second step of a sign-in completes.
struct SignIn {
    QString email;
    QString password;
};

// Every route, by the argument its page takes.
namespace routes {
// The bottom bar's tabs.
inline constexpr Page<None> home{{"home", "", "", "home", false, false}};
// The tab to show (0 buy, 1 sell); none: the one shown last.
inline constexpr Page<std::optional<int>> orders{
    {"orders", "অর্ডারের ইতিহাস", "", "orders", true, true}};
inline constexpr Page<None> team{{"team", "আমার টিম", "", "team", true, true}};
inline constexpr Page<None> profile{{"profile", "প্রোফাইল", "", "profile", true, true}};
// Orders. The size class to show (0..2); none: the one shown last.
inline constexpr Page<std::optional<int>> buy{{"buy", "%s কিনুন", "home", "home", true, true}};
// The order in progress; a launch reopens it by its id.
inline constexpr Page<proto::TaskRecord> task{
    {"task", "অর্ডারের বিবরণ", "buy", nullptr, false, false}};
inline constexpr Page<proto::HistoryOrder> order_detail{
    {"order_detail", "অর্ডারের বিবরণ", "orders", nullptr, false, false, false}};
inline constexpr Page<None> ledger{{"ledger", "লেনদেনের বিবরণ", "profile", "profile", true, false}};
// Wallets. The PIN page of a wallet's deletion takes the wallet's id as received.
inline constexpr Page<None> wallets{{"wallets", "আমার ওয়ালেট", "profile", "profile", true, true}};
inline constexpr Page<None> addw{{"addw", "ওয়ালেট যোগ করুন", "profile", "profile", true, true}};
inline constexpr Page<QJsonValue> wallet_del{
    {"wallet_del", "পিন দিন", "wallets", nullptr, false, false, false}};
// Account and security.
inline constexpr Page<None> login{{"login", "", "", "", false, false}};
inline constexpr Page<None> sign_up{{"register", "", "login", "", false, false}};
inline constexpr Page<SignIn> login_2fa{{"login_2fa", "", "login", "", false, false, false}};
inline constexpr Page<None> lang{{"lang", "ভাষা", "profile", "profile", true, false}};
inline constexpr Page<None> pin{{"pin", "লেনদেন পিন", "profile", "profile", false, false}};
inline constexpr Page<None> pass{{"pass", "লগইন পাসওয়ার্ড", "profile", "profile", false, false}};
inline constexpr Page<None> phone{{"phone", "মোবাইল নম্বর", "profile", "profile", false, false}};
inline constexpr Page<None> tg{{"tg", "টেলিগ্রাম", "profile", "profile", false, false}};
inline constexpr Page<None> totp{{"totp", "গুগল অথেনটিকেটর", "profile", "profile", true, false}};
inline constexpr Page<None> devices{{"devices", "ডিভাইস", "profile", "profile", true, false}};
inline constexpr Page<None> freeze{{"freeze", "অ্যাকাউন্ট ব্লক", "profile", "profile", false, false}};
inline constexpr Page<None> avatar{{"avatar", "প্রোফাইল ছবি", "profile", "profile", true, false}};
// Team.
inline constexpr Page<None> members{
    {"members", "টিমের সদস্যদের তালিকা", "team", "team", true, false}};
inline constexpr Page<None> bizcard{{"bizcard", "আমার বিজনেস কার্ড", "team", "team", true, true}};
inline constexpr Page<None> referrer{
    {"referrer", "আমার রেফারকারী", "profile", "profile", true, false}};
inline constexpr Page<None> missions{{"missions", "বোনাস টাস্ক", "home", "home", true, true}};
// Support and messages. A complaint's thread takes its id as received (as
// text when a launch reopens it).
inline constexpr Page<None> support{{"support", "গ্রাহক সেবা", "profile", "profile", true, true}};
inline constexpr Page<None> tickets{{"tickets", "আমার অভিযোগ", "support", "profile", true, false}};
inline constexpr Page<None> tnew{{"tnew", "নতুন অভিযোগ", "support", "profile", false, false}};
inline constexpr Page<QJsonValue> tv{{"tv", "অভিযোগ", "tickets", nullptr, false, false}};
inline constexpr Page<None> faq{{"faq", "সচরাচর জিজ্ঞাসিত প্রশ্ন", "profile", "profile", true, true}};
inline constexpr Page<None> articles{{"articles", "প্রবন্ধ", "profile", "profile", true, false}};
inline constexpr Page<None> notifs{{"notifs", "নোটিফিকেশন", "profile", "profile", true, true}};
// The launch's own pages.
inline constexpr Page<None> splash{{"splash", "", "", "", false, false, false}};
inline constexpr Page<None> offline{{"offline", "", "", "", false, false, false}};
} // namespace routes

// Every row, in no particular order.
std::span<const Route* const> all();
// The row of `name`, or nullptr.
const Route* route(const QString& name);

// The tab a route lights, or "" when it lights none.
QString highlight(const QString& route);
bool restorable(const QString& route);
bool link_route(const QString& route);

struct Entry {
    QString name; // a route, "task" or "tv"
    QString arg;  // the order's or ticket's id, as text
    double t = 0; // Unix seconds of the last save
    qint64 scroll = 0;
};

inline constexpr double RESTORE_WINDOW_S = 43200; // 12 hours

// nullopt when the file is missing or unreadable. A scroll offset outside an
// int or below 0, and a time before 1970 or past the year 9999, read as 0.
std::optional<Entry> read_nav(const QString& path);
bool write_nav(const QString& path, const Entry& e);

// nav.cfg of the signed-in member: every save is skipped while signed out,
// and failures are silent.
class NavStore {
public:
    NavStore(Session& session, Clock& clock);

    // A new entry for `name` (and `arg`), saved now, scroll offset 0.
    void save(const QString& name, const QString& arg = {});
    // Puts `offset` into the saved entry and renews its time; nothing when
    // there is no entry.
    void save_scroll(qint64 offset);
    // The saved entry when a launch may reopen it: saved less than
    // RESTORE_WINDOW_S ago and naming a page other than home.
    std::optional<Entry> recent() const;

private:
    QString path() const;
    bool signed_in() const;

    Session& session_;
    Clock& clock_;
};

} // namespace zarnel::nav
