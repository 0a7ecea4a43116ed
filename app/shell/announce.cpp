#include "shell/announce.h"

#include "logic/actions_notifs.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/launch.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/guard.h"
#include "ui/images.h"
#include "ui/long_text.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace zarnel {

namespace {

namespace st {
const ui::TextStyle ann_title{36, ui::DK, true};
} // namespace st

const QString kLayerName = QStringLiteral("announce");

// The card's layer, which knows whose card it is so that back can close it.
class AnnounceLayer final : public ui::ModalLayer {
public:
    explicit AnnounceLayer(Announcer* owner) : ui::ModalLayer(0.62), owner_(owner) {
        setObjectName(kLayerName);
    }
    Announcer* owner() const { return owner_; }

private:
    QPointer<Announcer> owner_;
};

ui::ModalLayer* layer_of(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* layer = dynamic_cast<ui::ModalLayer*>(w)) return layer;
    return nullptr;
}

// The card is laid out again around content that changed size.
void replace_card(QWidget* inside) {
    if (ui::ModalLayer* layer = layer_of(inside); layer && !layer->closing())
        layer->set_sheet_scale(1.0);
}

// The text's laid-out height at the area's width, 6 units to spare, at most `max_h` units.
void fit_text(QScrollArea* area, QWidget* text, double max_h) {
    const int w = ui::px(Announcer::CARD_W);
    const int text_h =
        std::max(text->hasHeightForWidth() ? text->heightForWidth(w) : text->sizeHint().height(),
                 text->minimumHeight());
    area->setFixedHeight(std::min(text_h + ui::px(6), ui::px(max_h)));
}

// Fits the text area once the text has its final layout (two frames on),
// unless the card was closed meanwhile (the text goes with its area).
QCoro::Task<> ann_fit(Flows& flows, QObject* owner, QScrollArea* area, QWidget* text,
                      double max_h) {
    Flow flow = flows.on_page(owner, area);
    for (int frame = 0; frame < 2; ++frame)
        if (!co_await flow.sleep(ui::FRAME_MS) || !flow.page()) co_return;
    fit_text(area, text, max_h);
    replace_card(area);
}

// Loads the picture into its hidden box and shows the box at the picture's
// aspect; a picture that does not come leaves the card without one.
QCoro::Task<> ann_img(Flows& flows, Root& root, QObject* owner, ui::Picture* box, QString url,
                      double max_h) {
    Flow flow = flows.on_page(owner, box);
    // The card goes on its window first: the picture comes through that window's kit.
    if (!co_await flow.next_turn() || !flow.page()) co_return;
    co_await flow.wait(ui::rimg(box, url));
    if (!flow.page()) co_return;
    ui::ModalLayer* layer = layer_of(box);
    if (layer && !layer->closing()) {
        // By the picture's own shape, not the size it is held at.
        const QSize natural = box->natural_size();
        if (!box->image().isNull() && natural.width() > 0) {
            const double h = Announcer::picture_height(natural.width(), natural.height(), max_h);
            box->setFixedSize(ui::px(Announcer::CARD_W), ui::px(h));
            box->show();
            replace_card(box);
        }
    }
    if (layer && !layer->closing()) root.complete(layer, kLayerName);
}

// A long text is dragged inside the card by the finger (the page beneath
// does not move while the card is open). Qt's own gesture scroller would do
// it too, but never frees its gesture recognizer (QTBUG-82355).
class TextDrag final : public QObject {
public:
    explicit TextDrag(QScrollArea* area) : QObject(area), area_(area) {
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            const auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) return false;
            from_y_ = m->position().y();
            from_value_ = area_->verticalScrollBar()->value();
            dragging_ = true;
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging_) return false;
            const double moved = static_cast<QMouseEvent*>(e)->position().y() - from_y_;
            area_->verticalScrollBar()->setValue(from_value_ - int(moved));
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return false;
        default:
            return false;
        }
    }

private:
    QScrollArea* area_;
    bool dragging_ = false;
    double from_y_ = 0;
    int from_value_ = 0;
};

QScrollArea* text_area(QWidget* col, const QString& text) {
    auto* area = new QScrollArea(col);
    area->setObjectName(QStringLiteral("ann_area"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFixedWidth(ui::px(Announcer::CARD_W));
    area->viewport()->setAutoFillBackground(false);
    new TextDrag(area);
    // In a column of its own, which tells the area that its height follows its
    // width. Presses go through it and its text to the drag.
    ui::Box* content = ui::vb(nullptr, 0);
    content->setObjectName(QStringLiteral("ann_content"));
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::long_text(content, text, ui::st::explanation_large)
        ->setObjectName(QStringLiteral("ann_text"));
    area->setWidget(content);
    // The card's white shows through: the area paints no background of its own.
    content->setAutoFillBackground(false);
    col->layout()->addWidget(area);
    return area;
}

} // namespace

Announcer::Announcer(AnnouncerParts parts, QObject* parent) : QObject(parent), p_(parts) {}

double Announcer::picture_height(int w, int h, double max_h) {
    if (w <= 0) return 0;
    return std::min(std::max(double(CARD_W) * h / w, MIN_PICTURE_H), max_h);
}

void Announcer::maybe_announce() {
    if (p_.run.ann_shown || !p_.session.signed_in() || !p_.root.has_frame() || ov_open()) return;
    const std::optional<proto::Announcement> a = proto::Announcement::due(p_.session.cfg());
    if (!a) return;
    p_.run.ann_shown = true;
    detach(proto::announce_seen(p_.net, a->v));
    show_announce(*a);
}

void Announcer::show_announce(const proto::Announcement& a) {
    close_announce();
    QWidget* layer = announce_layer(a);
    p_.root.add_transient(layer);
    ui::fade(layer, 0.0, 1.0, FADE_IN_MS);
}

// The card's layer, which becomes the open card. Drawn again (a new scale)
// it is the same card: still open, its picture from the image store.
QWidget* Announcer::announce_layer(const proto::Announcement& a) {
    // The greatest height of the picture and the text, in units.
    const double max_h = MAX_SHARE * p_.root.height() / ui::canvas_scale();
    auto* layer = new AnnounceLayer(this);
    layer->sheet()->set_box(ui::sb(Qt::white, 34, 28, ui::LINE, 2, true));
    ui::Box* col = layer->column();
    col->setMinimumWidth(ui::px(CARD_W));
    ui::Picture* picture = nullptr;
    if (!a.image.isEmpty()) {
        picture = new ui::Picture(col, ui::Picture::Fit::Cover);
        picture->setObjectName(QStringLiteral("ann_img"));
        picture->set_corner(20);
        // Covering a box as wide as the card and at least this tall: decoded
        // for that, whatever the picture's shape.
        picture->set_box(QSize(CARD_W, int(MIN_PICTURE_H)));
        picture->hide();
        col->lay()->addWidget(picture, 0, Qt::AlignHCenter);
    }
    if (!a.title.isEmpty())
        ui::lbl(col, a.title, st::ann_title, Qt::AlignHCenter)
            ->setObjectName(QStringLiteral("ann_title"));
    if (!a.text.isEmpty()) {
        QScrollArea* area = text_area(col, a.text);
        fit_text(area, area->widget(), max_h);
        detach(ann_fit(p_.flows, this, area, area->widget(), max_h));
    }
    ui::cbtn(col, a.btn.isEmpty() ? QStringLiteral("ঠিক আছে") : a.btn, [this] {
        close_announce();
    })->setObjectName(QStringLiteral("ann_btn"));
    ann_ov_ = layer;
    const QPointer<Announcer> self(this);
    ui::draws_again(layer,
                    [self, a]() -> QWidget* { return self ? self->announce_layer(a) : nullptr; });
    if (picture)
        detach(ann_img(p_.flows, p_.root, this, picture, a.image, max_h));
    else
        p_.root.complete(layer, kLayerName);
    return layer;
}

void Announcer::close_announce() {
    if (!ov_open()) {
        ann_ov_ = nullptr;
        return;
    }
    ui::ModalLayer* layer = std::exchange(ann_ov_, nullptr);
    connect(layer, &QObject::destroyed, this, &Announcer::closed);
    layer->fade_away(FADE_OUT_MS);
}

bool Announcer::ov_open() const {
    return ann_ov_ && !is_retired(ann_ov_) && !ann_ov_->closing();
}

bool close_open_announcement(QWidget* root) {
    if (!root) return false;
    for (auto* layer : root->findChildren<ui::ModalLayer*>(kLayerName, Qt::FindDirectChildrenOnly))
        if (auto* own = dynamic_cast<AnnounceLayer*>(layer))
            if (Announcer* owner = own->owner(); owner && owner->layer() == own) {
                owner->close_announce();
                return true;
            }
    return false;
}

} // namespace zarnel
