#include "ui/fade.h"

#include "logic/clock.h"
#include "ui/access.h"
#include "ui/kit.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace zarnel::ui {

namespace {

const QString kCoverName = QStringLiteral("fade_cover");

// The background-coloured cover over a fading page. It lets every press
// through and is gone once clear.
class FadeCover final : public QWidget {
public:
    FadeCover(QWidget* page, int ms)
        : QWidget(page), clock_(kit_of(page).clock()), start_(clock_.mono_ms()), ms_(ms) {
        setObjectName(kCoverName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        decor(this);
        setGeometry(page->rect());
        page->installEventFilter(this);
        show();
        step();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor cover = BG;
        cover.setAlphaF(alpha_);
        QPainter(this).fillRect(rect(), cover);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }

private:
    void step() {
        const qint64 gone = clock_.mono_ms() - start_;
        if (gone >= ms_) {
            hide();
            deleteLater();
            return;
        }
        alpha_ = 1.0 - double(gone) / ms_;
        // Whatever the page grew meanwhile stays under the cover.
        raise();
        update();
        clock_.after(FRAME_MS, this, [this] { step(); });
    }

    Clock& clock_;
    qint64 start_;
    int ms_;
    double alpha_ = 1.0;
};

} // namespace

void fade_in(QWidget* w, int ms) {
    if (!w || ms <= 0) return;
    // A page faded again (rebuilt in place) starts from its background again.
    for (QWidget* old : w->findChildren<QWidget*>(kCoverName, Qt::FindDirectChildrenOnly))
        delete old;
    new FadeCover(w, ms);
}

} // namespace zarnel::ui
