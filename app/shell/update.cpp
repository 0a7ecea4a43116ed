/*
 * Raises the forced-update overlay and takes a package from download to installer. show_update
 * builds the overlay and, on Android with a package and digest announced, starts upd_start;
 * otherwise the page button waits for a press. upd_start repeats attempt until a file is verified
 * or the tries run out, then ends in upd_open_installer or upd_fail. Each state is written to
 * view_ first and copied to the widgets by apply_view, so rescale can replace the overlay even in
 * mid-download. upd_busy_ keeps two downloads or checks from working on the one file at
 * package_path.
 */
#include "shell/update.h"

#include "i18n/lang.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/download.h"
#include "logic/json.h"
#include "logic/links.h"
#include "logic/records.h"
#include "logic/run_config.h"
#include "platform/platform.h"
#include "shell/flow.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/fade.h"
#include "ui/guard.h"
#include "ui/layers.h"
#include "ui/style.h"

#include <QFile>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace zarnel {

namespace {

// A window being resized rests this long before the overlay is built anew.
constexpr int RESCALE_SETTLE_MS = 150;

// A light-yellow disc with a downward arrow in dark yellow.
class DownTile : public QWidget {
public:
    explicit DownTile(QWidget* parent) : QWidget(parent) { setFixedSize(ui::px(132), ui::px(132)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::YL);
        p.drawEllipse(rect());
        // The drawing is laid out on a 132-unit square and scaled by the real width: at 264 pixels
        // s is 2 and the pen is 14 wide.
        const double s = width() / 132.0;
        QPen pen(ui::YD, 7 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(66 * s, 38 * s), QPointF(66 * s, 84 * s));
        QPainterPath head;
        head.moveTo(46 * s, 66 * s);
        head.lineTo(66 * s, 86 * s);
        head.lineTo(86 * s, 66 * s);
        p.drawPath(head);
        p.drawLine(QPointF(42 * s, 98 * s), QPointF(90 * s, 98 * s));
    }
};

// The card grows with its texts up to the window's width, less a margin, and
// is as tall as its texts wrapped at that width.
class UpdateCard final : public ui::WhiteCard {
public:
    using ui::WhiteCard::WhiteCard;
    // Takes the natural width, limited to the room in the host, but never below the minimum. With
    // margins of 32 pixels and a host 720 wide the room is 656: a natural width of 900 gives 656,
    // and one of 400 with a minimum of 600 gives 600.
    QSize sizeHint() const override {
        const QSize natural = ui::WhiteCard::sizeHint();
        const QWidget* host = parentWidget();
        const int room = host ? host->width() - 2 * ui::px(CARD_MARGIN) : natural.width();
        const int w = std::max(minimumWidth(), std::min(natural.width(), room));
        const QLayout* col = layout();
        const int h =
            col && col->hasHeightForWidth() ? col->totalHeightForWidth(w) : natural.height();
        return {w, h};
    }

private:
    static constexpr int CARD_MARGIN = 32;
};

// The package part of an announcement.
struct Package {
    QString apk;
    QString sha256; // lower case
    qint64 size = 0;

    // The digest is trimmed and lowered because it is later compared as plain text. A negative
    // size becomes 0, which show_progress takes as unknown.
    static Package of(const QJsonObject& u) {
        return {json::str(u, QStringLiteral("apk")),
                json::str(u, QStringLiteral("sha256")).trimmed().toLower(),
                std::max<qint64>(0, json::integer(u, QStringLiteral("size")))};
    }
    // Without a digest a downloaded file could not be checked, so an address alone is not enough.
    bool self_installable() const { return !apk.isEmpty() && !sha256.isEmpty(); }
};

QString s_downloading() {
    return QStringLiteral("আপডেট ডাউনলোড হচ্ছে");
}
QString s_failed() {
    return QStringLiteral("ডাউনলোড ব্যর্থ, আবার চেষ্টা হচ্ছে…");
}
QString s_checking() {
    return QStringLiteral("ফাইল যাচাই হচ্ছে…");
}
QString s_damaged() {
    return QStringLiteral("ফাইল ঠিক নেই, আবার ডাউনলোড হচ্ছে…");
}
QString s_manual() {
    return QStringLiteral("স্বয়ংক্রিয় আপডেট হয়নি। নিচের বাটনে ডাউনলোড পেজ খুলে ইনস্টল করুন।");
}
QString s_install_hint() {
    return QStringLiteral(
        "ইনস্টল করতে পরের স্ক্রিনে 'আপডেট' বা 'ইনস্টল' চাপুন। প্রথমবার অ্যান্ড্রয়েড এই অ্যাপকে ইনস্টলের অনুমতি দিতে বলতে পারে, অনুমতি দিয়ে ফিরে আসুন।");
}

} // namespace

Updater::Updater(UpdaterParts parts, QObject* parent) : QObject(parent), p_(std::move(parts)) {
    // The page under the overlay may have nothing to rebuild (the splash of
    // the launch it stopped), so the overlay follows the window on its own,
    // once the size rests.
    connect(&p_.root, &Root::resized, this, [this] {
        if (!upd_ov_) return;
        // Each resize takes a new number, and only the timer holding the latest one rebuilds.
        // Resizes at 0, 50 and 100 ms start three timers; the first two find a newer number, and
        // the one due at 250 ms calls rescale.
        const int n = ++resize_n_;
        p_.clock.after(RESCALE_SETTLE_MS, this, [this, n] {
            if (n == resize_n_) rescale();
        });
    });
}

// Points card_, bar_, status_ and both button members at the new widgets, so later state changes
// reach this card and not one it replaces. Sizes are fixed in pixels here, which is why a new
// scale needs a new card. What is visible is left to apply_view.
ui::WhiteCard* Updater::build_card(QWidget* layer, const QJsonObject& u) {
    auto* card = new UpdateCard(layer);
    card->setObjectName(QStringLiteral("upd_card"));
    ui::set_role(card, ui::Role::Card);
    card->setMinimumWidth(ui::px(600));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(ui::px(44), ui::px(44), ui::px(44), ui::px(44));
    col->setSpacing(ui::px(22));
    col->addWidget(ui::decor(new DownTile(card)), 0, Qt::AlignHCenter);
    col->addWidget(
        ui::lbl(nullptr, QStringLiteral("নতুন ভার্সন এসেছে"), ui::st::display, Qt::AlignHCenter));
    col->addWidget(ui::lbl(nullptr, QStringLiteral("চালিয়ে যেতে অ্যাপটি আপডেট করতে হবে।"),
                           ui::st::explanation_large, Qt::AlignHCenter));
    const QString version = UpdateNotice::of(u).version;
    if (!version.isEmpty()) {
        const QString line = i18n::Tf(QStringLiteral("নতুন ভার্সন: %s · আপনার ভার্সন: %s"),
                                      {version, QString::fromLatin1(APPV)});
        QLabel* l = ui::lbl(nullptr, line, ui::st::caption, Qt::AlignHCenter);
        l->setObjectName(QStringLiteral("upd_version"));
        col->addWidget(l);
    }
    bar_ = ui::thin_bar(nullptr, 0, 1, ui::GR, 16);
    bar_->setObjectName(QStringLiteral("upd_bar"));
    bar_->setAccessibleName(i18n::T(QStringLiteral("আপডেট ডাউনলোড হচ্ছে")));
    col->addWidget(bar_);
    status_ = ui::lbl(nullptr, QString(), ui::st::explanation, Qt::AlignHCenter);
    status_->setObjectName(QStringLiteral("upd_status"));
    col->addWidget(status_);
    auto* install = ui::cbtn(
        nullptr, QStringLiteral("ইনস্টল চালু করুন"), [this] { press_install(); }, ui::st::install);
    install->setObjectName(QStringLiteral("upd_install_btn"));
    install_btn_ = install;
    col->addWidget(install);
    auto* page = ui::cbtn(
        nullptr, QStringLiteral("এখনই আপডেট করুন"), [this] { open_update(); }, ui::st::install);
    page->setObjectName(QStringLiteral("upd_page_btn"));
    page_btn_ = page;
    col->addWidget(page);
    card_ = card;
    return card;
}

void Updater::show_update(const QJsonObject& u) {
    // An announcement that arrives while the overlay is up changes only the page address; the card
    // and a running download stay with the first one.
    upd_url_ = UpdateNotice::of(u).url;
    if (upd_ov_) return;
    notice_ = u;
    // Reset before the build, since build_overlay applies view_ to the new widgets.
    view_ = View{};
    QWidget* layer = build_overlay(u);
    ui::fade(layer, 0.0, 1.0, ui::FADE_IN_MS);
    if (p_.platform.is_android() && Package::of(u).self_installable()) {
        detach(upd_start(u));
        return;
    }
    rest_in(QStringLiteral("update"));
}

void Updater::rescale() {
    // Exact comparison is enough: built_scale_ is a stored result of the same function, not a
    // computed value.
    if (!upd_ov_ || built_scale_ == ui::canvas_scale()) return;
    retire(upd_ov_);
    QWidget* layer = build_overlay(notice_);
    // A resting state is reported again for the new layer. During a download shot is empty and
    // nothing is reported.
    if (!view_.shot.isEmpty()) p_.root.complete(layer, view_.shot);
}

void Updater::rest_in(const QString& shot) {
    // Stored even without an overlay to report, so that a rebuild can repeat it.
    view_.shot = shot;
    if (upd_ov_) p_.root.complete(upd_ov_, shot);
}

QWidget* Updater::build_overlay(const QJsonObject& u) {
    auto* layer = new ui::DimLayer(0.97);
    layer->setObjectName(QStringLiteral("update"));
    build_card(layer, u);
    p_.root.add_kept(layer);
    upd_ov_ = layer;
    built_scale_ = ui::canvas_scale();
    // Must follow build_card, which sets the pointers that apply_view writes through.
    apply_view();
    return layer;
}

void Updater::apply_view() {
    if (bar_) {
        bar_->set(view_.fraction, 1.0);
        bar_->setVisible(view_.bar);
    }
    if (status_) {
        status_->setText(i18n::T(view_.status));
        status_->setVisible(!view_.status.isEmpty());
    }
    if (install_btn_) install_btn_->setVisible(view_.install);
    if (page_btn_) page_btn_->setVisible(view_.page);
    // The card follows what it now holds.
    if (card_) card_->centre();
}

void Updater::open_update() {
    // An address that does not begin with "http", an empty one included, makes the button do
    // nothing.
    if (upd_url_.startsWith(QLatin1String("http")))
        links::open(p_.platform, links::Place::UpdatePage, QUrl(upd_url_));
}

void Updater::upd_show(const QString& text, double fraction) {
    // A state in progress is not a resting one, so a rebuild during it must not report the
    // previous name. view_.install is left alone: once shown, the install button stays through a
    // new download until upd_fail hides it.
    view_.shot.clear();
    view_.status = text;
    view_.fraction = std::clamp(fraction, 0.0, 1.0);
    view_.bar = true;
    view_.page = false;
    apply_view();
}

void Updater::upd_fail() {
    view_.status = s_manual();
    view_.bar = false;
    view_.page = true;
    view_.install = false;
    apply_view();
    rest_in(QStringLiteral("update_manual"));
}

// Expects a file whose digest has just matched; it makes no check of its own, and both callers in
// this class come straight from one.
void Updater::upd_open_installer() {
    upd_show(s_install_hint(), 1);
    const bool opened = p_.platform.install_package(p_.package_path);
    view_.install = true;
    apply_view();
    // upd_fail also takes back the install button shown just above.
    if (!opened) return upd_fail();
    rest_in(QStringLiteral("update_installing"));
}

// The announcement is taken by value because the coroutine runs on after its caller has returned.
QCoro::Task<> Updater::upd_start(QJsonObject u) {
    // Stored before the busy check, so upd_install_again works from the latest announcement even
    // if this call starts nothing.
    upd_info_ = u;
    if (upd_busy_) co_return;
    upd_busy_ = true;
    // The update is the run's: it goes on past any sign-out.
    Flow flow = p_.flows.of_run(this);
    const Package pkg = Package::of(u);
    bool verified = false;
    // Failed and damaged files use up the same UPD_ATTEMPTS tries. Three failures in a row pause
    // 1500 ms after each, 4500 ms in all, before upd_fail.
    for (int n = 0; n < UPD_ATTEMPTS && !verified; ++n) {
        const Attempt outcome = co_await flow.wait(attempt(pkg.apk, pkg.sha256, pkg.size));
        if (outcome == Attempt::Gone || !flow.session()) co_return;
        if (outcome == Attempt::Verified) {
            verified = true;
        } else if (outcome == Attempt::Damaged) {
            // A damaged file is fetched again at once: the server answered.
            upd_show(s_damaged(), 0);
        } else {
            upd_show(s_failed(), 0);
            if (!co_await flow.sleep(UPD_RETRY_PAUSE_MS) || !flow.session()) co_return;
        }
    }
    // Cleared before the installer opens, because upd_install_again ignores a press while it is
    // set.
    upd_busy_ = false;
    if (verified)
        upd_open_installer();
    else
        upd_fail();
}

QCoro::Task<Updater::Attempt> Updater::attempt(QString apk, QString sha256, qint64 size) {
    Flow flow = p_.flows.of_run(this);
    upd_show(s_downloading(), 0);
    // Each try starts without the file of an earlier one.
    QFile::remove(p_.package_path);
    // Held weakly because the download can be deleted while this coroutine sleeps. The loop then
    // ends and the try counts as failed. The time limit of 900,000 ms is 15 minutes.
    QPointer<FileDownload> dl =
        new FileDownload(p_.net, p_.clock, QUrl(apk), p_.package_path, UPD_TIMEOUT_MS,
                         download_bound(size, PACKAGE_CEILING_BYTES));
    if (!dl->started()) {
        delete dl;
        co_return Attempt::Failed;
    }
    while (dl && dl->running()) {
        if (!co_await flow.sleep(UPD_POLL_MS) || !flow.session()) {
            delete dl;
            co_return Attempt::Gone;
        }
        if (dl) show_progress(dl->received(), dl->reported_length(), size);
    }
    // Read before the delete, which clears the pointer.
    const bool downloaded = dl && dl->succeeded();
    delete dl;
    if (!downloaded) co_return Attempt::Failed;
    upd_show(s_checking(), 1);
    // Two turns of the event loop: the checking text is drawn before the hash
    // of a large file takes its time.
    for (int frame = 0; frame < 2; ++frame)
        if (!co_await flow.next_turn() || !flow.session()) co_return Attempt::Gone;
    const QString digest = co_await flow.wait(sha256_file(p_.package_path, this));
    if (!flow.session()) co_return Attempt::Gone;
    // An empty digest counts as damaged, so it can never pass by equalling an empty wanted one.
    if (digest.isEmpty() || digest != sha256) {
        // Never left where the install button could hand it over.
        QFile::remove(p_.package_path);
        co_return Attempt::Damaged;
    }
    co_return Attempt::Verified;
}

// The length reported by the download wins over the announced size, which serves when the report
// is negative. With 50 received, -1 reported and a size of 200 the bar stands at 0.25 and the text
// says 25%. With neither known, the view stays as it was.
void Updater::show_progress(qint64 received, qint64 reported, qint64 size) {
    const qint64 total = reported >= 0 ? reported : size;
    if (total <= 0) return;
    const double fraction = std::min(1.0, double(received) / double(total));
    // The words are translated before the number is added, since the joined text differs with each
    // percentage. The cast cuts off decimals, so 99.9 still reads 99%.
    upd_show(i18n::T(s_downloading()) + QStringLiteral("  ") +
                 QString::number(int(fraction * 100)) + QLatin1Char('%'),
             fraction);
}

void Updater::press_install() {
    detach(upd_install_again());
}

QCoro::Task<> Updater::upd_install_again() {
    // A download or a check of the file is under way.
    if (upd_busy_) co_return;
    // The file is hashed afresh on each press, as it may have changed or gone since the last
    // hand-over.
    const QString wanted = Package::of(upd_info_).sha256;
    if (!wanted.isEmpty() && QFile::exists(p_.package_path)) {
        Flow flow = p_.flows.of_run(this);
        upd_busy_ = true;
        const QString digest = co_await flow.wait(sha256_file(p_.package_path, this));
        if (!flow.session()) co_return;
        // Must be cleared before going on: after a mismatch upd_start below would otherwise return
        // at once.
        upd_busy_ = false;
        if (digest == wanted) {
            upd_open_installer();
            co_return;
        }
    }
    // Reached when the file is missing or no longer matches. An empty upd_info_ means no automatic
    // update was begun, so there is nothing to fetch.
    if (!upd_info_.isEmpty()) detach(upd_start(upd_info_));
}

} // namespace zarnel
