#include "ui/accordion.h"

#include "i18n/lang.h"
#include "logic/json.h"
#include "ui/access.h"
#include "ui/box.h"
#include "ui/draw.h"
#include "ui/icons.h"
#include "ui/style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QPointer>

namespace zarnel::ui {

namespace {

constexpr int PAD = 32;
constexpr int CHEVRON = 36;

// The kit's buttons say nothing of expanding; a card's button says whether
// its text is shown, as a disclosure control does.
class HeadAccessible : public QAccessibleWidget {
public:
    explicit HeadAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        s.pressed = head()->isDown();
        s.expandable = true;
        s.expanded = head()->expanded();
        s.collapsed = !head()->expanded();
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled()) head()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AccordionHead* head() const { return static_cast<AccordionHead*>(widget()); }
};

QAccessibleInterface* head_accessible(const QString& key, QObject* o) {
    if (key != QLatin1String("zarnel::ui::AccordionHead") || !o || !o->isWidgetType())
        return nullptr;
    return new HeadAccessible(static_cast<QWidget*>(o));
}

void install_head_access() {
    static const bool installed = [] {
        QAccessible::installFactory(head_accessible);
        return true;
    }();
    Q_UNUSED(installed);
}

QWidget* one_card(QWidget* col, const QJsonObject& item, const QString& head_key,
                  const QString& hidden_key, QList<AccordionHead*>& heads) {
    const QString heading = json::str(item, head_key);
    const QString hidden = json::str(item, hidden_key);
    // No padding of the card's own: the button spans all of it, padding included.
    Card* c = card(col, {Qt::white, 0});
    c->setObjectName(QStringLiteral("accordion_card"));

    auto* host = new QWidget;
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    Box* content = vb(nullptr, CARD_SPACING);
    content->lay()->setContentsMargins(px(PAD), px(PAD), px(PAD), px(PAD));
    Box* row = hb(content, 20);
    Label* head = lbl(row, heading, st::list_title);
    head->setObjectName(QStringLiteral("accordion_head"));
    // The covering button carries the heading as its name: read once, as the button.
    decor(head);
    row->lay()->setStretchFactor(head, 1);
    Icon* chevron = ico(QStringLiteral("down"), CHEVRON, MUT);
    chevron->setObjectName(QStringLiteral("accordion_chevron"));
    row->lay()->addWidget(chevron, 0, Qt::AlignTop);
    Label* body = lbl(content, hidden, st::note);
    body->setObjectName(QStringLiteral("accordion_body"));
    body->hide();
    grid->addWidget(ig(content), 0, 0);

    auto* tap = new AccordionHead(nullptr, i18n::T(heading));
    tap->setObjectName(QStringLiteral("accordion_tap"));
    // With nothing on it the button would take no height: it covers the whole card.
    tap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QPointer<Label> shown(body);
    const QPointer<Icon> arrow(chevron);
    QObject::connect(tap, &QAbstractButton::clicked, tap, [tap, shown, arrow] {
        if (!shown || !arrow) return;
        const bool open = shown->isHidden();
        shown->setVisible(open);
        // Through the setter, so that an icon the server supplies replaces ours.
        set_ico(arrow, open ? QStringLiteral("up") : QStringLiteral("down"));
        tap->set_expanded(open);
    });
    grid->addWidget(tap, 0, 0);
    attach(c, host);
    heads.append(tap);
    return c;
}

} // namespace

AccordionHead::AccordionHead(QWidget* parent, const QString& name)
    : Button(parent, sbx(CLR, 34), sbx(CLR, 34)) {
    install_head_access();
    setAccessibleName(name);
    press_fx(this);
}

void AccordionHead::set_expanded(bool on) {
    if (expanded_ == on) return;
    expanded_ = on;
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
}

QList<AccordionHead*> accordion(QWidget* col, const QList<QJsonObject>& items,
                                const QString& head_key, const QString& hidden_key) {
    QList<AccordionHead*> heads;
    for (const QJsonObject& item : items)
        one_card(col, item, head_key, hidden_key, heads);
    return heads;
}

} // namespace zarnel::ui
