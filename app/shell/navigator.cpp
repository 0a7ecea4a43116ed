#include "shell/navigator.h"

#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/json.h"
#include "logic/links.h"
#include "logic/nav.h"
#include "logic/session.h"
#include "platform/platform.h"
#include "shell/announce.h"
#include "shell/flow.h"
#include "shell/page_host.h"
#include "shell/page_memory.h"
#include "shell/root.h"
#include "shell/tab_bar.h"
#include "shell/update.h"
#include "ui/builders.h"
#include "ui/guard.h"
#include "ui/shots.h"
#include "ui/touch.h"

#include <QApplication>
#include <QJsonObject>
#include <QUrl>

namespace zarnel {

namespace {

constexpr qint64 EXIT_PRESS_MS = 2000;
constexpr int RESTORE_SCROLL_MS = 600;
// A rebuild waits this long for a change the member started to end.
constexpr int RESCALE_RETRY_MS = 150;

// What a page's argument is saved as: an object's "id", or the value itself,
// as text.
QString saved_text(const QJsonValue& arg) {
    return json::id_text(arg.isObject() ? arg.toObject().value(QStringLiteral("id")) : arg);
}

} // namespace

Navigator::Navigator(NavigatorParts parts, QObject* parent) : QObject(parent), p_(parts) {
    connect(&p_.root, &Root::back_pressed, this, &Navigator::on_back);
    connect(&p_.pages, &PageHost::back_button, this, [this](const QString& r) { go(r); });
    connect(&p_.pages, &PageHost::rescale_due, this, &Navigator::rescale);
    connect(&p_.flows, &Flows::reread_elsewhere, this, &Navigator::redraw_from_records);
}

void Navigator::add(const QString& route, Builder builder) {
    builders_.insert(route, std::move(builder));
}

void Navigator::add_restorer(const QString& route, Restorer restorer) {
    restorers_.insert(route, std::move(restorer));
}

void Navigator::shell(bool show_nav) {
    TabBar* bar = show_nav ? new TabBar : nullptr;
    if (bar) connect(bar, &TabBar::chosen, this, [this](const QString& r) { go(r); });
    bar_ = bar;
    p_.pages.new_frame(bar);
}

void Navigator::go(const QString& route, const QJsonValue& arg) {
    current_ = route;
    p_.store.save(route, restorers_.contains(route) ? saved_text(arg) : QString());
    const nav::Route* row = nav::route(route);
    // A page opened from inside another one leaves the bar as it is.
    if (bar_ && (!row || row->lights)) bar_->light(nav::highlight(route));
    if (!row) return;
    if (const auto it = builders_.constFind(route); it != builders_.constEnd())
        (*it)(arg);
    else
        titled_page(route);
    // Unless the page said how it is built again, it is by going to it again.
    if (!p_.pages.rebuild()) p_.pages.set_rebuild([this, route, arg] { go(route, arg); });
}

// The frame and the current page built again at the window's new scale, at
// the same place, with what the member typed. A change the member started is
// let end first: its page must still be there when the answer comes.
void Navigator::rescale() {
    if (p_.busy.busy_n() > 0) {
        p_.clock.after(RESCALE_RETRY_MS, this, [this] { rescale(); });
        return;
    }
    const std::function<void()> build = p_.pages.rebuild();
    if (!build) {
        // The update overlay covers a page that cannot be rebuilt (the splash
        // of a launch it stopped): it still follows the new scale.
        p_.updater.rescale();
        return;
    }
    const PageMemo memo = memo_of(p_.root.page());
    p_.pages.keep_scroll();
    shell(bool(bar_));
    if (bar_) bar_->light(nav::highlight(current_));
    build();
    recall(memo, p_.root.page());
    p_.updater.rescale();
}

// The records changed under a page drawn from them (a change sent from a
// page the member has left): it is drawn again where it was, with what the
// member typed.
void Navigator::redraw_from_records() {
    const std::function<void()> build = p_.pages.rebuild();
    if (!p_.pages.shown_from_records() || !build) return;
    const PageMemo memo = memo_of(p_.root.page());
    p_.pages.keep_scroll();
    build();
    recall(memo, p_.root.page());
}

// A route whose screen is not in the app yet: its page with its title.
void Navigator::titled_page(const QString& route) {
    ui::shot(p_.pages.route_page(route), route);
}

void Navigator::on_back() {
    if (p_.updater.upd_up()) return;
    // While the announcement is open, back only closes it.
    if (close_open_announcement(&p_.root)) return;
    if (QWidget* f = QApplication::focusWidget(); f && ui::is_text_field(f)) {
        f->clearFocus();
        return;
    }
    if (const QString back = p_.pages.back_route(); !back.isEmpty()) return go(back);
    if (p_.session.signed_in() && current_ != QLatin1String("home"))
        return go(QStringLiteral("home"));
    const qint64 now = p_.clock.mono_ms();
    if (last_back_ && now - *last_back_ < EXIT_PRESS_MS) {
        p_.platform.quit();
        return;
    }
    last_back_ = now;
    ui::toast(&p_.root, QStringLiteral("বের হতে আবার ব্যাক চাপুন"));
}

void Navigator::save_scroll() {
    if (!p_.pages.scroll_area()) return;
    p_.store.save_scroll(p_.pages.scroll_offset());
}

QCoro::Task<bool> Navigator::restore_nav() {
    const std::optional<nav::Entry> e = p_.store.recent();
    if (!e) co_return false;
    if (restorers_.contains(e->name)) {
        Flow flow = p_.flows.of_session(this);
        const Restorer restore = restorers_.value(e->name);
        const bool reopened = co_await flow.wait(restore(e->arg));
        if (!reopened || !flow.session()) co_return false;
    } else if (nav::restorable(e->name)) {
        go(e->name);
    } else {
        co_return false;
    }
    if (e->scroll > 0) {
        // The offset is the reopened page's: a page opened meanwhile keeps its own.
        Flow flow = p_.flows.on_page(this, p_.root.page());
        if (!co_await flow.sleep(RESTORE_SCROLL_MS) || !flow.page()) co_return true;
        p_.pages.set_scroll_offset(int(e->scroll));
    }
    co_return true;
}

void Navigator::open_link(const QString& link) {
    if (link.isEmpty()) return;
    if (link.startsWith(QLatin1String("http"))) {
        links::open(p_.platform, links::Place::Banner, QUrl(link));
        return;
    }
    if (nav::link_route(link)) go(link);
}

} // namespace zarnel
