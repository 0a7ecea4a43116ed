#include "ui/accordion.h"

#include "i18n/lang.h"
#include "logic/json.h"
#include "ui/access.h"
#include "ui/box.h"
#include "ui/draw.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/long_text.h"
#include "ui/style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QPointer>
#include <memory>
#include <vector>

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

// What a card shows and whether it is open; kept by the list, since a card
// scrolled far away is dropped and built again.
struct Cards {
    proto::LazyRecords<proto::Record> items;
    QString head_key;
    QString hidden_key;
    std::vector<bool> open;
};

// The card's content: heading and chevron, and the folded text under them.
Box* card_content(const QString& heading, const QString& hidden, bool open) {
    Box* content = vb(nullptr, CARD_SPACING);
    content->lay()->setContentsMargins(px(PAD), px(PAD), px(PAD), px(PAD));
    Box* row = hb(content, 20);
    Label* head = lbl(row, heading, st::list_title);
    head->setObjectName(QStringLiteral("accordion_head"));
    // The covering button carries the heading as its name: read once, as the button.
    decor(head);
    row->lay()->setStretchFactor(head, 1);
    Icon* chevron = ico(open ? QStringLiteral("up") : QStringLiteral("down"), CHEVRON, MUT);
    chevron->setObjectName(QStringLiteral("accordion_chevron"));
    row->lay()->addWidget(chevron, 0, Qt::AlignTop);
    QWidget* body = long_text(content, hidden, st::note);
    body->setObjectName(QStringLiteral("accordion_body"));
    // Its own node while shown, so that the reader can be put on it; a long
    // text stays a list, each piece a node of its own, read in order.
    if (qobject_cast<Label*>(body)) set_role(body, Role::Text);
    body->setVisible(open);
    return content;
}

// Where the reader goes as the card opens: its text, or the first piece of a
// long one once it is built.
QWidget* opened_text(QWidget* body) {
    if (qobject_cast<Label*>(body)) return body;
    QWidget* first = first_text(body);
    return first ? first : body;
}

// Shows or hides the card's text on each tap, and remembers it.
void fold_on_tap(AccordionHead* tap, Box* content, const std::shared_ptr<Cards>& cards, int i) {
    const QPointer<QWidget> shown(content->findChild<QWidget*>(QStringLiteral("accordion_body")));
    const QPointer<Icon> arrow(content->findChild<Icon*>(QStringLiteral("accordion_chevron")));
    QObject::connect(tap, &QAbstractButton::clicked, tap, [tap, shown, arrow, cards, i] {
        if (!shown || !arrow) return;
        const bool open = shown->isHidden();
        cards->open[std::size_t(i)] = open;
        shown->setVisible(open);
        // Through the setter, so that an icon the server supplies replaces ours.
        set_ico(arrow, open ? QStringLiteral("up") : QStringLiteral("down"));
        tap->set_expanded(open);
        LazyList::row_changed(shown);
        // A screen reader hears the answer as it opens, and the heading again
        // (now collapsed) as it folds: a change of state alone is not passed
        // on to every reader.
        move_reader(open ? opened_text(shown) : tap);
    });
}

QWidget* one_card(const std::shared_ptr<Cards>& cards, int i) {
    const QJsonObject item = cards->items.at(i).fields;
    const QString heading = json::str(item, cards->head_key);
    const bool open = cards->open[std::size_t(i)];
    // No padding of the card's own: the button spans all of it, padding included.
    Card* c = card(nullptr, {Qt::white, 0});
    c->setObjectName(QStringLiteral("accordion_card"));

    auto* host = new QWidget;
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    Box* content = card_content(heading, json::str(item, cards->hidden_key), open);
    grid->addWidget(ig(content), 0, 0);

    auto* tap = new AccordionHead(nullptr, i18n::T(heading));
    tap->setObjectName(QStringLiteral("accordion_tap"));
    tap->set_expanded(open);
    // With nothing on it the button would take no height: it covers the whole card.
    tap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fold_on_tap(tap, content, cards, i);
    grid->addWidget(tap, 0, 0);
    // The heading's button first and the answer after, as they are read; the
    // texts lie over the button (touches go through them to it).
    content->raise();
    attach(c, host);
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
    reread_states(this);
}

LazyList* accordion(QWidget* col, const proto::LazyRecords<proto::Record>& items,
                    const QString& head_key, const QString& hidden_key, int spacing) {
    const auto cards = std::make_shared<Cards>(
        Cards{items, head_key, hidden_key, std::vector<bool>(std::size_t(items.size()), false)});
    auto* list = new LazyList(
        int(items.size()), [cards](int i) { return one_card(cards, i); }, spacing);
    list->setObjectName(QStringLiteral("accordion"));
    attach_list(col, list);
    return list;
}

} // namespace zarnel::ui
