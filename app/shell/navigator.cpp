#include "shell/navigator.h"

#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/links.h"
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
#include "ui/touch.h"

#include <QApplication>
#include <QUrl>

namespace zarnel {

namespace {

constexpr qint64 EXIT_PRESS_MS = 2000;
constexpr int RESTORE_SCROLL_MS = 600;
// A rebuild waits this long for a change the member started to end.
constexpr int RESCALE_RETRY_MS = 150;

} // namespace

Navigator::Navigator(NavigatorParts parts, QObject* parent)
    : QObject(parent), p_(parts), state_(new QObject(this)) {
    connect(&p_.root, &Root::back_pressed, this, &Navigator::on_back);
    connect(&p_.pages, &PageHost::back_button, this, [this](const QString& r) {
        if (const nav::Route* row = nav::route(r)) open(*row);
    });
    connect(&p_.pages, &PageHost::rescale_due, this, &Navigator::rescale);
    connect(&p_.flows, &Flows::reread_elsewhere, this, &Navigator::redraw_from_records);
}

void Navigator::add_builder(const nav::Route& row, Builder build) {
    builders_.insert(QString::fromLatin1(row.name), std::move(build));
}

void Navigator::add_restorer_of(const nav::Route& row, Restore restore) {
    restorers_.insert(QString::fromLatin1(row.name), std::move(restore));
}

bool Navigator::builds(const nav::Route& row) const {
    return builders_.contains(QString::fromLatin1(row.name));
}

QStringList Navigator::built() const {
    return builders_.keys();
}

void Navigator::shell(bool show_nav) {
    frame(show_nav, Layers::dropped);
}

void Navigator::frame(bool show_nav, Layers layers) {
    TabBar* bar = show_nav ? new TabBar : nullptr;
    if (bar)
        connect(bar, &TabBar::chosen, this, [this](const QString& r) {
            if (const nav::Route* row = nav::route(r)) open(*row);
        });
    bar_ = bar;
    p_.pages.new_frame(bar, layers);
}

void Navigator::open(const nav::Route& row) {
    visit(row, {});
}

void Navigator::visit(const nav::Route& row, std::any arg) {
    current_ = QString::fromLatin1(row.name);
    arg_ = std::move(arg);
    if (row.remembered) {
        const auto restore = restorers_.constFind(current_);
        p_.store.save(current_,
                      restore != restorers_.constEnd() ? restore->saved_as(arg_) : QString());
    }
    // A page opened from inside another one leaves the bar as it is.
    if (row.lights) lit_ = QString::fromLatin1(row.lights);
    if (bar_) bar_->light(lit_);
    fresh_state();
    build();
}

void Navigator::fresh_state() {
    delete state_;
    state_ = new QObject(this);
}

void Navigator::build() {
    if (const auto it = builders_.constFind(current_); it != builders_.constEnd())
        (*it)(arg_);
    else
        titled_page(current_);
}

void Navigator::reload() {
    p_.pages.keep_scroll();
    fresh_state();
    build();
}

void Navigator::redraw() {
    if (!p_.root.page()) {
        // No page yet (a frame waiting for its first one): the update
        // overlay still follows the new scale.
        p_.updater.rescale();
        return;
    }
    const PageMemo memo = memo_of(p_.root.page());
    p_.pages.keep_scroll();
    frame(bool(bar_), Layers::drawn_again);
    if (bar_) bar_->light(lit_);
    build();
    recall(memo, p_.root.page());
    p_.updater.rescale();
}

// At the window's new scale. A change the member started is let end first:
// its page must still be there when the answer comes.
void Navigator::rescale() {
    if (p_.busy.busy_n() > 0) {
        p_.clock.after(RESCALE_RETRY_MS, this, [this] { rescale(); });
        return;
    }
    redraw();
}

// The records changed under a page drawn from them (a change sent from a
// page the member has left): it is drawn again where it was, with what the
// member typed.
void Navigator::redraw_from_records() {
    if (!p_.pages.shown_from_records()) return;
    const PageMemo memo = memo_of(p_.root.page());
    p_.pages.keep_scroll();
    build();
    recall(memo, p_.root.page());
}

// A route whose screen is not in the app yet: its page with its title.
void Navigator::titled_page(const QString& route) {
    p_.pages.route_page(route);
    p_.pages.complete(route);
}

void Navigator::on_back() {
    if (p_.updater.upd_up()) return;
    // While the announcement is open, back only closes it.
    if (close_open_announcement(&p_.root)) return;
    if (QWidget* f = QApplication::focusWidget(); f && ui::is_text_field(f)) {
        f->clearFocus();
        return;
    }
    if (const nav::Route* back = nav::route(p_.pages.back_route())) return open(*back);
    if (p_.session.signed_in() && current_ != QLatin1String("home")) return go(nav::routes::home);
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
        const Restorer reopen = restorers_.value(e->name).reopen;
        const bool reopened = co_await flow.wait(reopen(e->arg));
        if (!reopened || !flow.session()) co_return false;
    } else if (nav::restorable(e->name)) {
        open(*nav::route(e->name));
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
    if (nav::link_route(link)) open(*nav::route(link));
}

} // namespace zarnel
