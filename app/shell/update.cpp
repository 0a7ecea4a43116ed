#include "shell/update.h"

#include "i18n/lang.h"
#include "logic/records.h"
#include "logic/run_config.h"
#include "platform/platform.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/fade.h"
#include "ui/guard.h"
#include "ui/layers.h"
#include "ui/shots.h"
#include "ui/style.h"

#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zarnel {

namespace {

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

} // namespace

Updater::Updater(Root& root, Platform& platform, QObject* parent)
    : QObject(parent), root_(root), platform_(platform) {}

ui::WhiteCard* Updater::build_card(QWidget* layer, const QJsonObject& u) {
    auto* card = new ui::WhiteCard(layer);
    card->setMinimumWidth(ui::px(600));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(ui::px(44), ui::px(44), ui::px(44), ui::px(44));
    col->setSpacing(ui::px(22));
    col->addWidget(ui::decor(new DownTile(card)), 0, Qt::AlignHCenter);
    col->addWidget(
        ui::lbl(nullptr, QStringLiteral("নতুন ভার্সন এসেছে"), 46, ui::DK, true, Qt::AlignHCenter));
    col->addWidget(ui::lbl(nullptr, QStringLiteral("চালিয়ে যেতে অ্যাপটি আপডেট করতে হবে।"), 28,
                           ui::SL, false, Qt::AlignHCenter));
    const QString version = UpdateNotice::of(u).version;
    if (!version.isEmpty()) {
        const QString line = i18n::Tf(QStringLiteral("নতুন ভার্সন: %s · আপনার ভার্সন: %s"),
                                      {version, QString::fromLatin1(APPV)});
        QLabel* l = ui::lbl(nullptr, line, 24, ui::MUT, false, Qt::AlignHCenter);
        l->setObjectName(QStringLiteral("upd_version"));
        col->addWidget(l);
    }
    bar_ = ui::thin_bar(nullptr, 0, 1, ui::GR, 16);
    bar_->setRange(0, 1000);
    bar_->hide();
    col->addWidget(bar_);
    status_ = ui::lbl(nullptr, QString(), 26, ui::SL, false, Qt::AlignHCenter);
    status_->hide();
    col->addWidget(status_);
    auto* install = ui::cbtn(nullptr, QStringLiteral("ইনস্টল চালু করুন"), {}, ui::GR, Qt::white);
    install->hide();
    install_btn_ = install;
    col->addWidget(install);
    auto* page = ui::cbtn(nullptr, QStringLiteral("এখনই আপডেট করুন"), {}, ui::GR, Qt::white);
    page->setObjectName(QStringLiteral("upd_page_btn"));
    connect(page, &QAbstractButton::clicked, this, &Updater::open_update);
    page_btn_ = page;
    col->addWidget(page);
    return card;
}

void Updater::show_update(const QJsonObject& u) {
    upd_url_ = UpdateNotice::of(u).url;
    if (upd_ov_) return;
    notice_ = u;
    QWidget* layer = build_overlay(u);
    ui::fade(layer, 0.0, 1.0, ui::FADE_IN_MS);
    ui::shot(layer, QStringLiteral("update"));
}

void Updater::rescale() {
    if (!upd_ov_) return;
    retire(upd_ov_);
    build_overlay(notice_);
}

QWidget* Updater::build_overlay(const QJsonObject& u) {
    auto* layer = new ui::DimLayer(0.97);
    layer->setObjectName(QStringLiteral("update"));
    build_card(layer, u);
    root_.add_kept(layer);
    upd_ov_ = layer;
    return layer;
}

void Updater::open_update() {
    if (upd_url_.startsWith(QLatin1String("http"))) platform_.open_url(QUrl(upd_url_));
}

} // namespace zarnel
