#include "shell/live_notices.h"

#include "i18n/lang.h"
#include "logic/actions_notifs.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/session.h"
#include "logic/settings.h"
#include "platform/platform.h"
#include "shell/announce.h"
#include "shell/flow.h"
#include "shell/launch.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/guard.h"
#include "ui/icons.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QDateTime>
#include <QPainter>
#include <QRegion>
#include <QTextLayout>
#include <algorithm>

namespace zarnel {

namespace {

constexpr int BANNER_INSET = 24; // units from the screen's sides and the top safe inset
constexpr int BODY_LINES = 2;

// Text of at most BODY_LINES lines at its width; the last one ends in "…"
// where the text goes on.
class ClampedText final : public QWidget {
public:
    ClampedText(const QString& text, int size, const QColor& colour)
        : text_(ui::capped(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                           ui::WRAP_LIMIT)),
          colour_(colour) {
        setFont(ui::font(size));
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(lines(w).size()) * line_h(); }
    QSize sizeHint() const override {
        const int w = std::min(QFontMetrics(font()).horizontalAdvance(text_), ui::px(520));
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, line_h()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(colour_);
        p.setFont(font());
        int y = 0;
        for (const QString& line : lines(width())) {
            p.drawText(QRect(0, y, width(), line_h()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += line_h();
        }
    }

private:
    int line_h() const { return QFontMetrics(font()).height(); }
    QStringList lines(int width) const {
        QStringList out;
        if (text_.isEmpty() || width <= 0) return out;
        QTextLayout layout(text_, font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (out.size() == BODY_LINES - 1) {
                // The rest of the text on the last line, cut where it no longer fits.
                out << QFontMetrics(font()).elidedText(text_.mid(line.textStart()).trimmed(),
                                                       Qt::ElideRight, width);
                break;
            }
            out << text_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }

    QString text_;
    QColor colour_;
};

// A full-window layer of which only the banner's card takes touches: the page
// around it stays usable.
class BannerLayer final : public QWidget {
public:
    BannerLayer(ui::Button* card, double top_units) : card_(card), top_units_(top_units) {
        setObjectName(QStringLiteral("live_banner"));
        card_->setParent(this);
    }
    ui::Button* card() const { return card_; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        const int inset = ui::px(BANNER_INSET);
        const int w = std::max(1, width() - 2 * inset);
        const int h =
            card_->hasHeightForWidth() ? card_->heightForWidth(w) : card_->sizeHint().height();
        card_->setGeometry(inset, ui::px(top_units_) + inset, w, h);
        setMask(QRegion(card_->geometry().marginsAdded(ui::shadow_reach(card_->normal_style()))));
    }

    ui::Button* card_;
    double top_units_;
};

ui::Button* banner_card(const QString& title, const QString& body) {
    auto* card = new ui::Button(nullptr, ui::sb(Qt::white, 30, 24, ui::LINE, 2, true),
                                ui::sb(ui::FILL, 30, 24, ui::LINE, 2, true));
    card->setObjectName(QStringLiteral("live_banner_card"));
    const QString shown_body = i18n::T(body);
    ui::announce(card, ui::Role::Button,
                 body.isEmpty() ? i18n::T(title)
                                : i18n::T(title) + QStringLiteral(". ") + shown_body);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ui::px(20));
    auto* tile = new ui::Panel(nullptr, ui::sbx(ui::YL, 38));
    tile->setFixedSize(ui::px(76), ui::px(76));
    auto* tile_lay = new QHBoxLayout(tile);
    tile_lay->setContentsMargins(0, 0, 0, 0);
    tile_lay->addWidget(ui::ico(QStringLiteral("bell"), 40, ui::YD), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    ui::Box* texts = ui::vb(nullptr, 4);
    ui::tl(texts, title, ui::st::item_title)->setObjectName(QStringLiteral("live_banner_title"));
    if (!body.isEmpty()) {
        auto* b = new ClampedText(shown_body, 24, ui::MUT);
        b->setObjectName(QStringLiteral("live_banner_body"));
        texts->lay()->addWidget(b);
    }
    row->addWidget(texts, 1, Qt::AlignVCenter);
    ui::decor(ui::ig(tile));
    ui::decor(ui::ig(texts));
    return card;
}

} // namespace

LiveNotices::LiveNotices(LiveNoticesParts parts, QObject* parent) : QObject(parent), p_(parts) {
    connect(&p_.announcer, &Announcer::closed, this, &LiveNotices::maybe_ask_notif);
}

// ---------------------------------------------------------------- live notices

void LiveNotices::live_loop() {
    if (live_running_) return;
    live_running_ = true;
    detach(run_loop());
}

QCoro::Task<> LiveNotices::run_loop() {
    // The loop serves whichever member is signed in: one who signs in again
    // before it noticed the sign-out finds it still running.
    Flow flow = p_.flows.of_run(this);
    p_.run.live_id = -1;
    while (p_.session.signed_in()) {
        // Read afresh every turn: a changed configuration counts from the next one.
        const proto::PushConfig push = proto::PushConfig::of(p_.session.pubc());
        if (push.live && p_.root.has_frame()) {
            co_await flow.wait(live_poll());
            if (!flow.session()) co_return;
        } else {
            p_.run.live_id = -1;
        }
        if (!co_await flow.sleep(push.interval_ms()) || !flow.session()) co_return;
    }
    live_running_ = false;
}

QCoro::Task<> LiveNotices::live_poll() {
    // An answer for a session that ended (or was replaced by another member's)
    // meanwhile is not this member's news.
    Flow flow = p_.flows.of_session(this);
    const proto::NotifNewReply r = co_await flow.wait(proto::notif_new(p_.net, p_.run.live_id));
    if (!flow.session() || !r.outcome.ok) co_return;
    if (p_.run.live_id >= 0 && !r.fresh.isEmpty())
        live_banner(r.fresh.last().title, r.fresh.last().body);
    p_.run.live_id = std::max(p_.run.live_id, r.max);
    p_.session.set_unread(r.unread);
}

void LiveNotices::live_banner(const QString& title, const QString& body) {
    if (live_ban_) retire(live_ban_);
    QWidget* layer = banner_layer(title, body, p_.clock.mono_ms() + BANNER_MS);
    p_.root.add_transient(layer);
    ui::alert(layer);
    ui::fade(layer, 0.0, 1.0, BANNER_FADE_MS);
    ui::kit_of(&p_.root).play(QStringLiteral("ok"));
    p_.root.complete(layer, QStringLiteral("live_banner"));
}

// The banner's layer, gone at `until` on the clock; it becomes the banner
// shown, drawn again (a new scale) with the time it had left.
QWidget* LiveNotices::banner_layer(const QString& title, const QString& body, qint64 until) {
    ui::Button* card = banner_card(title, body);
    auto* layer = new BannerLayer(card, p_.pages.safe_top());
    ui::set_role(layer, ui::Role::Alert);
    live_ban_ = layer;
    connect(card, &QAbstractButton::clicked, this, [this, layer] {
        retire(layer);
        open_notifs();
    });
    const QPointer<QWidget> guard(layer);
    p_.clock.after(int(std::max<qint64>(0, until - p_.clock.mono_ms())), layer, [guard] {
        if (guard) retire(guard);
    });
    const QPointer<LiveNotices> self(this);
    ui::draws_again(layer, [self, title, body, until]() -> QWidget* {
        return self ? self->banner_layer(title, body, until) : nullptr;
    });
    return layer;
}

void LiveNotices::open_notifs() {
    if (!p_.session.signed_in() || p_.announcer.ov_open()) return;
    p_.nav.go(nav::routes::notifs);
}

// ---------------------------------------------------------------- push

void LiveNotices::push_setup() {
    const proto::PushConfig push = proto::PushConfig::of(p_.session.pubc());
    if (!push.record || !push.fcm || !p_.session.signed_in() || !p_.platform) return;
    const QString token = p_.platform->push_token();
    if (token.isEmpty() || token == p_.run.push_tok) return;
    detach(register_token(token));
}

QCoro::Task<> LiveNotices::register_token(QString token) {
    // Registered for a session that has ended since: sign-out had nothing to
    // unregister, and the next member must register anew.
    Flow flow = p_.flows.of_session(this);
    const proto::Outcome o = co_await flow.wait(proto::push_reg(p_.net, token));
    if (flow.session() && o.ok) p_.run.push_tok = token;
}

// ---------------------------------------------------------------- permission

bool LiveNotices::notif_perm_granted() const {
    return !p_.platform || p_.platform->notif_perm_granted();
}

bool LiveNotices::notif_perm_wanted() const {
    if (!p_.platform || !p_.platform->is_android() || !p_.session.signed_in()) return false;
    const proto::PushConfig push = proto::PushConfig::of(p_.session.pubc());
    if (!push.record || !push.ask) return false;
    // Systems before 13 grant it with the installation; a version that does
    // not read as a number does not hold the prompt back.
    const int major = p_.platform->facts().system_version.section(QLatin1Char('.'), 0, 0).toInt();
    if (major >= 1 && major <= 12) return false;
    return !notif_perm_granted();
}

QString LiveNotices::today() const {
    const auto ms = qint64(p_.clock.unix_now() * 1000);
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date().toString(
        QStringLiteral("yyyy-MM-dd"));
}

void LiveNotices::maybe_ask_notif() {
    if (perm_asking_ || p_.announcer.ov_open() || !p_.root.has_frame() || !notif_perm_wanted())
        return;
    const QString path = p_.session.file(PERM_FILE);
    const QString day = today();
    const std::optional<IniSection> stored = read_ini_section(path, "n");
    if (stored && stored->value("day").toString() == day) return;
    // The day counts as used even if the prompt is then held back.
    write_ini_section(path, "n", {"day"}, {{"day", day}});
    perm_asking_ = true;
    detach(ask_later());
}

QCoro::Task<> LiveNotices::ask_later() {
    // Asked of whoever is signed in when the pause ends.
    Flow flow = p_.flows.of_run(this);
    if (!co_await flow.sleep(PERM_WAIT_MS) || !flow.session()) co_return;
    if (p_.session.signed_in() && !p_.announcer.ov_open() && !notif_perm_granted() && p_.platform)
        p_.platform->request_notif_perm();
    perm_asking_ = false;
}

} // namespace zarnel
