#include "ui/access.h"

#include "ui/builders.h"
#include "ui/kit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zarnel::ui {

namespace {

const char* const DECOR = "zarnel_decor";
const char* const ROLE = "zarnel_role";
const char* const CHECKED = "zarnel_checked";
const char* const MODAL = "zarnel_modal";
const char* const ALSO = "zarnel_also_said";
const QString kReaderAt = QStringLiteral("zarnel_reader_at");
const QString kReaderBefore = QStringLiteral("zarnel_reader_before");
const QString kStandsFor = QStringLiteral("zarnel_stands_for");
const QString kModalWatch = QStringLiteral("zarnel_modal_watch");
const QString kShowingWatch = QStringLiteral("zarnel_showing_watch");

// Qt 6.4 has no role that Orca reads out as it appears other than this one;
// the alert event goes with it.
constexpr QAccessible::Role ALERT_ROLE = QAccessible::Notification;

// A widget pointer kept by a holder as a child object, so it ends with it.
class Link final : public QObject {
public:
    Link(QObject* holder, const QString& name, QWidget* to) : QObject(holder), to(to) {
        setObjectName(name);
    }
    QPointer<QWidget> to;
};

// The helper object of type T named `name` that `holder` owns, if any. (The
// helpers have no meta-object of their own, so they are told apart by C++ type.)
template <class T> T* own_child(const QObject* holder, const QString& name) {
    if (!holder) return nullptr;
    for (QObject* o : holder->children())
        if (auto* t = dynamic_cast<T*>(o); t && o->objectName() == name) return t;
    return nullptr;
}

void set_link(QObject* holder, const QString& name, QWidget* to) {
    if (auto* l = own_child<Link>(holder, name))
        l->to = to;
    else
        new Link(holder, name, to);
}

QWidget* linked(const QObject* holder, const QString& name) {
    auto* l = own_child<Link>(holder, name);
    return l ? l->to.data() : nullptr;
}

std::optional<Role> role_of(const QWidget* w) {
    const QVariant v = w->property(ROLE);
    if (!v.isValid()) return std::nullopt;
    return Role(v.toInt());
}

bool has_role(const QWidget* w, Role r) {
    return role_of(w) == r;
}

// Hidden on purpose. A widget built moments ago is not shown yet, and is
// not hidden either.
bool hidden(const QWidget* w) {
    return w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           w->testAttribute(Qt::WA_WState_Hidden);
}

// `w` shows whenever `holder` does: nothing between them is hidden.
bool shown_in(const QWidget* w, const QWidget* holder) {
    for (; w && w != holder; w = w->parentWidget())
        if (hidden(w)) return false;
    return true;
}

bool holds(const QObject* o) {
    auto* w = qobject_cast<const QWidget*>(o);
    return w && !hidden(w) && w->property(MODAL).toBool();
}

bool text_field(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// A widget that only holds others: it is told as a container of no role.
bool plain(const QWidget* w) {
    return !role_of(w) && !w->property(MODAL).toBool() &&
           !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLabel*>(w) &&
           !qobject_cast<const QAbstractScrollArea*>(w) && !text_field(w) &&
           !qobject_cast<const QProgressBar*>(w) && !w->inherits("zarnel::ui::LazyList");
}

bool absorbed_label(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) && !role_of(w);
}

// A mark drawn as a character ("●" before a state, "›" after "Details"): a
// picture, which a reader would otherwise name ("black circle").
bool glyph(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x25A0 && u <= 0x25FF) || u == 0x2022 || u == 0x2039 || u == 0x203A ||
           u == 0x00AB || u == 0x00BB;
}

// `text` without its glyphs: a word of glyphs goes, and the punctuation
// that followed it ("Details ›, # 7") stays with the word before.
QString without_glyphs(const QString& text) {
    QStringList kept;
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!std::any_of(word.begin(), word.end(), glyph)) {
            kept << word;
            continue;
        }
        word.removeIf(glyph);
        const bool marks_only =
            std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (word.isEmpty()) continue;
        if (marks_only && !kept.isEmpty())
            kept.last() += word;
        else
            kept << word;
    }
    return kept.join(QLatin1Char(' '));
}

QString label_text(const QWidget* w) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (const auto* kit = qobject_cast<const Label*>(w)) return without_glyphs(kit->shown_text());
    const auto* l = qobject_cast<const QLabel*>(w);
    return l ? without_glyphs(l->text()) : QString();
}

// The children a reader hears about, in reading order: decorations and
// hidden widgets are left out, and so is everything beneath a modal layer.
QList<QWidget*> told_children(const QWidget* w) {
    const QObjectList& kids = w->children();
    qsizetype from = 0;
    for (qsizetype i = kids.size(); i-- > 0;)
        if (holds(kids[i])) {
            from = i;
            break;
        }
    QList<QWidget*> out;
    for (qsizetype i = from; i < kids.size(); ++i) {
        auto* c = qobject_cast<QWidget*>(kids[i]);
        if (!c || c->isWindow() || hidden(c) || is_decor(c)) continue;
        // An empty holder (a spacer, a box of decorations) is nothing to hear.
        if (plain(c) && told_children(c).isEmpty()) continue;
        out.append(c);
    }
    return out;
}

// Inside a card, a plain holder is seen through: its texts belong to the
// card's name and its controls are the card's children. A holder of a text
// field stays, as the field's own parent.
bool see_through(const QWidget* w) {
    if (!plain(w)) return false;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && text_field(c)) return false;
    return true;
}

bool flattens(const QWidget* w) {
    return has_role(w, Role::Card) || has_role(w, Role::TabList);
}

// `w` is a holder seen through by the card or tab list it is in.
bool flattened(const QWidget* w) {
    if (!see_through(w)) return false;
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        if (flattens(a)) return true;
        if (!see_through(a)) return false;
    }
    return false;
}

// The nodes a card or tab list holds (holders seen through), and the texts
// it shows outside them, in reading order.
void gather(const QWidget* w, QList<QWidget*>& nodes, QStringList& texts) {
    for (QWidget* c : told_children(w)) {
        if (absorbed_label(c)) {
            if (const QString t = label_text(c).trimmed(); !t.isEmpty()) texts << t;
        } else if (see_through(c)) {
            gather(c, nodes, texts);
        } else {
            nodes << c;
        }
    }
}

QList<QWidget*> flat_children(const QWidget* w) {
    QList<QWidget*> nodes;
    QStringList texts;
    gather(w, nodes, texts);
    return nodes;
}

QString joined(QStringList texts) {
    for (QString& t : texts)
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texts.join(QStringLiteral(", "));
}

QString card_name(const QWidget* w) {
    QList<QWidget*> nodes;
    QStringList texts;
    gather(w, nodes, texts);
    if (const QString also = w->property(ALSO).toString(); !also.isEmpty()) texts << also;
    return joined(texts);
}

// `w` is part of a card or of a list.
bool in_group(const QWidget* w) {
    for (const QWidget* a = w->parentWidget(); a && !a->isWindow(); a = a->parentWidget())
        if (has_role(a, Role::Card) || a->inherits("zarnel::ui::LazyList")) return true;
    return false;
}

// The reader's parent of `w`: its parent widget, unless a card sees through it.
QWidget* told_parent(const QWidget* w) {
    QWidget* p = w->parentWidget();
    while (p && !p->isWindow() && flattened(p))
        p = p->parentWidget();
    return p;
}

// The scroll area whose viewport holds `w`, if any.
QScrollArea* scroll_area_of(const QWidget* w) {
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(a->parentWidget());
            area && area->viewport() == a)
            return area;
    return nullptr;
}

// The window's direct child holding `w`.
const QWidget* layer_of(const QWidget* w) {
    const QWidget* win = w->window();
    while (w && w->parentWidget() != win)
        w = w->parentWidget();
    return w;
}

bool beneath_modal(const QWidget* w) {
    const QWidget* top = holding_layer(w->window());
    if (!top || top == w->window()) return false;
    const QWidget* own = layer_of(w);
    if (!own) return false;
    const QObjectList& kids = w->window()->children();
    return kids.indexOf(const_cast<QWidget*>(own)) < kids.indexOf(const_cast<QWidget*>(top));
}

// Scrolls the page holding `w` so that all of it (or its top) shows.
void bring_into_view(QWidget* w) {
    for (QScrollArea* area = scroll_area_of(w); area; area = scroll_area_of(area)) {
        area->ensureWidgetVisible(w, 0, 0);
        w = area;
    }
}

bool operable_widget(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || text_field(w);
}

// ---------------------------------------------------------------- interfaces

// Tells a screen reader that keeps what it read that `w` came (`shown`) or
// went: its kit says so, and the bus hears `change`, with, for a node that
// came, that it shows and is to be read afresh.
void tell_update(QWidget* w, bool shown, QAccessible::Event change) {
    if (Kit* kit = kit_in(w)) emit kit->reader_updated(w, shown);
    if (!QAccessible::isActive()) return;
    QAccessibleEvent e(w, change);
    QAccessible::updateAccessibility(&e);
    if (!shown) return;
    if (change != QAccessible::ObjectShow) {
        QAccessibleEvent showing(w, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&showing);
    }
    reread_states(w);
}

// Of `nodes`, the one nearest to the point (x, y) on the screen.
QAccessibleInterface* nearest(const QList<QWidget*>& nodes, int x, int y) {
    QWidget* found = nullptr;
    double best = std::numeric_limits<double>::max();
    for (QWidget* c : nodes) {
        const QRect r(c->mapToGlobal(QPoint(0, 0)), c->size());
        const double d = std::hypot(std::max({r.left() - x, 0, x - r.right()}),
                                    std::max({r.top() - y, 0, y - r.bottom()}));
        if (d < best) {
            best = d;
            found = c;
        }
    }
    return found ? QAccessible::queryAccessibleInterface(found) : nullptr;
}

// What every kit node shares: its reader's parent, whether it is on screen,
// whether the reader is on it, and that the reader can be put on it.
class KitAccessible : public QAccessibleWidget {
public:
    KitAccessible(QWidget* w, QAccessible::Role r) : QAccessibleWidget(w, r) {}

    QAccessibleInterface* parent() const override {
        if (widget()->isWindow()) return QAccessibleWidget::parent();
        QWidget* p = told_parent(widget());
        return p ? QAccessible::queryAccessibleInterface(p) : QAccessibleWidget::parent();
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Beneath a modal layer a node is out of the tree, not off screen: a
        // reader that kept its state would still find it gone once the layer closes.
        if (!widget()->isWindow() && !s.invisible && !in_view(widget())) s.offscreen = true;
        if (reader_point(widget()) == widget()) s.focused = true;
        return s;
    }
    // A name given in code is read as given, glyphs left out.
    QString text(QAccessible::Text t) const override {
        const QString said = QAccessibleWidget::text(t);
        return t == QAccessible::Name ? without_glyphs(said) : said;
    }
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& name) override {
        if (name != setFocusAction() || beneath_modal(widget())) return;
        bring_into_view(widget());
        move_reader(widget());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A widget that holds others; only the parts worth hearing are its children.
// A touch finds the topmost child under it.
class ContainerAccessible : public KitAccessible {
public:
    explicit ContainerAccessible(QWidget* w, QAccessible::Role r = QAccessible::Client)
        : KitAccessible(w, r) {}
    int childCount() const override { return int(kids().size()); }
    QAccessibleInterface* child(int i) const override {
        const QList<QWidget*> k = kids();
        return i >= 0 && i < k.size() ? QAccessible::queryAccessibleInterface(k[i]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c ? int(kids().indexOf(c->object())) : -1;
    }
    // Of the children under the point, the smallest: a list that reaches
    // past its place (for its shadows) does not take a touch from the row above it.
    QAccessibleInterface* childAt(int x, int y) const override {
        QWidget* best = nullptr;
        qint64 best_area = std::numeric_limits<qint64>::max();
        const QList<QWidget*> k = kids();
        for (qsizetype i = k.size(); i-- > 0;) {
            if (!k[i]->isVisible() ||
                !QRect(k[i]->mapToGlobal(QPoint(0, 0)), k[i]->size()).contains(x, y))
                continue;
            // A layer a touch goes through (toasts) holds nothing there.
            if (k[i]->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                !told_children(k[i]).isEmpty() &&
                !QAccessible::queryAccessibleInterface(k[i])->childAt(x, y))
                continue;
            const qint64 area = qint64(k[i]->width()) * k[i]->height();
            if (area < best_area) {
                best = k[i];
                best_area = area;
            }
        }
        return best ? QAccessible::queryAccessibleInterface(best) : nullptr;
    }
    QStringList actionNames() const override { return {}; }

protected:
    virtual QList<QWidget*> kids() const { return told_children(widget()); }
};

// Any other kit widget, by the role it carries now (an interface is made
// once per widget, and a role may be given after it was first asked for):
// - a holder of others, with no name;
// - a card or a tab list: one node holding its controls, named by what it
//   shows outside them; a touch between its controls finds the card, one on
//   a card with no text of its own the nearest control;
// - a modal layer: a dialog named by its first text;
// - a painted row of text, or a message read out as it appears (an alert):
//   read by its name, nothing inside it.
class WidgetAccessible : public ContainerAccessible {
public:
    explicit WidgetAccessible(QWidget* w) : ContainerAccessible(w) {}

    QAccessible::Role role() const override {
        if (widget()->property(MODAL).toBool()) return QAccessible::Dialog;
        switch (role_of(widget()).value_or(Role::Button)) {
        case Role::Text:
            return QAccessible::StaticText;
        case Role::Alert:
            return ALERT_ROLE;
        case Role::TabList:
            return QAccessible::PageTabList;
        case Role::Card:
            return kids().isEmpty() ? QAccessible::StaticText : QAccessible::Grouping;
        default:
            return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
        }
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty() || widget()->isWindow())
            return ContainerAccessible::text(t);
        if (widget()->property(MODAL).toBool()) {
            const QWidget* title = first_text(widget());
            return title ? label_text(title) : QString();
        }
        if (leaf()) return shown_texts(widget());
        if (has_role(widget(), Role::Card)) return card_name(widget());
        return {};
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* hit = ContainerAccessible::childAt(x, y)) return hit;
        // A holder inside a card or a list (a row's block), or the frame of a
        // text field: a touch between its parts is on the nearest one.
        if (plain(widget()) && (!see_through(widget()) || in_group(widget())))
            return nearest(kids(), x, y);
        if (!has_role(widget(), Role::Card) || !text(QAccessible::Name).isEmpty()) return nullptr;
        return nearest(kids(), x, y);
    }
    QStringList actionNames() const override {
        return leaf() || has_role(widget(), Role::Card) ? QStringList{setFocusAction()}
                                                        : QStringList{};
    }

protected:
    QList<QWidget*> kids() const override {
        if (leaf()) return {};
        if (flattens(widget())) return flat_children(widget());
        return told_children(widget());
    }

private:
    // An alert holding a control (a banner to tap) keeps it reachable.
    bool leaf() const {
        return has_role(widget(), Role::Text) ||
               (has_role(widget(), Role::Alert) && !widget()->findChild<QAbstractButton*>());
    }
};

// A list of rows: a touch between two rows is on the nearer one.
class ListAccessible : public ContainerAccessible {
public:
    explicit ListAccessible(QWidget* w) : ContainerAccessible(w, QAccessible::List) {}
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* hit = ContainerAccessible::childAt(x, y)) return hit;
        return nearest(kids(), x, y);
    }
};

// The viewport of a text area: the area itself is what a reader reads and
// touches (it is named; the viewport is not).
class ViewportAccessible : public QAccessibleWidget {
public:
    explicit ViewportAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}
    QRect rect() const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Tells a listening screen reader which nodes of a page came into view and
// which left it as the page scrolls: a reader keeps the state it has seen,
// and would not find what scrolled in, nor skip what scrolled out.
class ShowingWatch final : public QObject {
public:
    explicit ShowingWatch(QScrollArea* area) : QObject(area), area_(area) {
        setObjectName(kShowingWatch);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (due_) return;
            due_ = true;
            // Once the page has moved and laid out, whatever else moved it too.
            QTimer::singleShot(0, this, [this] {
                due_ = false;
                retell();
            });
        });
        // What the reader meets first.
        shown_ = showing_widgets();
    }

private:
    // Every widget of the page (a superset of the reader's nodes), asking
    // nothing of the reader's interfaces: this is made while one is.
    QHash<const QWidget*, bool> showing_widgets() const {
        QHash<const QWidget*, bool> out;
        for (const QWidget* w : area_->findChildren<QWidget*>())
            out.insert(w, in_view(w));
        return out;
    }
    QHash<const QWidget*, bool> showing_now() const {
        QHash<const QWidget*, bool> out;
        std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* ai) {
            for (int i = 0; i < ai->childCount(); ++i)
                if (QAccessibleInterface* c = ai->child(i); c && c->object()->isWidgetType()) {
                    out.insert(static_cast<QWidget*>(c->object()),
                               in_view(static_cast<QWidget*>(c->object())));
                    visit(c);
                }
        };
        visit(QAccessible::queryAccessibleInterface(area_));
        return out;
    }
    void retell() {
        const QHash<const QWidget*, bool> now = showing_now();
        for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
            const auto was = shown_.constFind(it.key());
            if (was == shown_.constEnd() || *was != it.value())
                tell_update(const_cast<QWidget*>(it.key()), it.value(),
                            it.value() ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        }
        shown_ = showing_widgets();
    }

    QScrollArea* area_;
    QHash<const QWidget*, bool> shown_;
    bool due_ = false;
};

// A page or a text that scrolls: the reader can scroll it a screen at a time.
class ScrollAccessible : public ContainerAccessible {
public:
    explicit ScrollAccessible(QWidget* w) : ContainerAccessible(w, QAccessible::Pane) {
        if (!own_child<ShowingWatch>(w, kShowingWatch))
            new ShowingWatch(static_cast<QScrollArea*>(w));
    }
    QStringList actionNames() const override { return {scrollUpAction(), scrollDownAction()}; }
    void doAction(const QString& name) override {
        auto* area = static_cast<QScrollArea*>(widget());
        if (beneath_modal(area)) return;
        QScrollBar* bar = area->verticalScrollBar();
        const int step = std::max(1, area->viewport()->height() * 4 / 5);
        if (name == scrollDownAction()) bar->setValue(bar->value() + step);
        if (name == scrollUpAction()) bar->setValue(bar->value() - step);
    }
};

// Screen readers get a label's text exactly (Qt's default would drop '&').
class LabelAccessible : public KitAccessible {
public:
    explicit LabelAccessible(QWidget* w) : KitAccessible(w, QAccessible::StaticText) {}
    QAccessible::Role role() const override {
        if (has_role(widget(), Role::Heading)) return QAccessible::Heading;
        if (has_role(widget(), Role::Alert)) return ALERT_ROLE;
        return QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return KitAccessible::text(t);
        return label_text(widget());
    }
};

// A progress bar: named by its label, showing its value, offering nothing.
class BarAccessible : public KitAccessible, public QAccessibleValueInterface {
public:
    explicit BarAccessible(QWidget* w) : KitAccessible(w, QAccessible::ProgressBar) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                : KitAccessible::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return KitAccessible::text(t);
        // The label beside it, or else the texts of the nearest holder that has some.
        QStringList beside;
        for (QObject* o : widget()->parentWidget()->children())
            if (auto* l = qobject_cast<QLabel*>(o); l && !hidden(l)) beside << label_text(l);
        if (!beside.isEmpty()) return joined(beside);
        for (const QWidget* a = widget()->parentWidget(); a; a = a->parentWidget())
            if (const QString t = shown_texts(a); !t.isEmpty()) return t;
        return {};
    }
    QStringList actionNames() const override { return {}; }
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    QProgressBar* bar() const { return static_cast<QProgressBar*>(widget()); }
};

// A kit button: its role and name, its state where it has one, and the
// press. What is drawn on it is read as its name, not apart from it.
class ButtonAccessible : public KitAccessible {
public:
    explicit ButtonAccessible(QWidget* w) : KitAccessible(w, QAccessible::Button) {}

    QAccessible::Role role() const override {
        switch (role_of(widget()).value_or(Role::Button)) {
        case Role::Tab:
            return QAccessible::PageTab;
        case Role::Choice:
            return QAccessible::RadioButton;
        case Role::Toggle:
            return QAccessible::CheckBox;
        case Role::Text:
            return QAccessible::StaticText;
        default:
            return QAccessible::Button;
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = KitAccessible::state();
        s.focusable = false;
        s.pressed = button()->isDown();
        const Role r = role_of(widget()).value_or(Role::Button);
        const bool on = widget()->property(CHECKED).toBool();
        if (r == Role::Toggle || r == Role::Choice) {
            s.checkable = true;
            s.checked = on;
        } else if (r == Role::Tab) {
            s.selectable = true;
            s.selected = on;
        }
        if (r == Role::Text) s.disabled = false;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return KitAccessible::text(t);
        if (QWidget* card = linked(widget(), kStandsFor)) return shown_texts(card);
        const QString own = shown_texts(widget());
        return own.isEmpty() ? button()->text() : own;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override {
        if (has_role(widget(), Role::Text)) return {setFocusAction()};
        return {pressAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        if (name != pressAction()) return KitAccessible::doAction(name);
        if (!widget()->isEnabled() || beneath_modal(widget()) || has_role(widget(), Role::Text))
            return;
        bring_into_view(widget());
        set_link(widget()->window(), kReaderAt, widget());
        button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* kit_accessible(const QString& key, QObject* o) {
    if (!o || !o->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(o);
    if (key == QLatin1String("zarnel::ui::Label")) return new LabelAccessible(w);
    if (key == QLatin1String("zarnel::ui::Button")) return new ButtonAccessible(w);
    if (key == QLatin1String("zarnel::ui::ThinBar")) return new BarAccessible(w);
    if (key == QLatin1String("zarnel::ui::LazyList")) return new ListAccessible(w);
    if (key == QLatin1String("QScrollArea")) return new ScrollAccessible(w);
    if (key != QLatin1String("QWidget")) return nullptr;
    if (const QWidget* p = w->parentWidget(); p && text_field(p)) return new ViewportAccessible(w);
    return new WidgetAccessible(w);
}

// The window's children for a reader as they are when `layer` does not hold.
QList<QPointer<QWidget>> told_without(QWidget* window, QWidget* layer) {
    const QVariant was = layer->property(MODAL);
    layer->setProperty(MODAL, false);
    QList<QPointer<QWidget>> out;
    for (QWidget* w : told_children(window))
        out << w;
    layer->setProperty(MODAL, was);
    return out;
}

// Tells a listening screen reader which of `window`'s children left the
// reader's tree and which came into it since `before`; returns the children
// now. A reader keeps the children it has seen: without this it would go on
// seeing the page beneath a layer that holds it, or nothing once it closes.
QList<QPointer<QWidget>> retell_children(QWidget* window, const QList<QPointer<QWidget>>& before) {
    QList<QPointer<QWidget>> now;
    for (QWidget* w : told_children(window))
        now << w;
    for (const QPointer<QWidget>& w : before)
        if (w && !now.contains(w)) tell_update(w, false, QAccessible::ObjectDestroyed);
    for (const QPointer<QWidget>& w : now)
        if (!before.contains(w)) tell_update(w, true, QAccessible::ObjectCreated);
    return now;
}

// Puts the reader on a modal layer's title while it is up, and back where it
// was once it is gone.
class ModalWatch final : public QObject {
public:
    explicit ModalWatch(QWidget* layer) : QObject(layer), layer_(layer) {
        setObjectName(kModalWatch);
        layer->installEventFilter(this);
        if (layer->isVisible()) opened();
    }
    void closed() {
        told_ = retell_children(layer_->window(), told_);
        QWidget* at = reader_point(layer_);
        if (at && at != layer_ && !layer_->isAncestorOf(at)) return;
        QWidget* before = linked(layer_, kReaderBefore);
        if (before && before->isVisible() && !beneath_modal(before)) move_reader(before);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) opened();
        if (e->type() == QEvent::Hide) closed();
        return false;
    }

private:
    void opened() {
        if (QWidget* window = layer_->window(); window != layer_)
            told_ = retell_children(window, told_without(window, layer_));
        set_link(layer_, kReaderBefore, reader_point(layer_));
        QWidget* title = first_text(layer_);
        move_reader(title ? title : layer_);
    }

    QWidget* layer_;
    // What the window's children were last told to be.
    QList<QPointer<QWidget>> told_;
};

} // namespace

void reread_states(QWidget* w) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
    if (!ai || ai->state().selectable) return;
    QAccessibleEvent again(w, QAccessible::Selection);
    QAccessible::updateAccessibility(&again);
}

QWidget* decor(QWidget* w) {
    if (w) w->setProperty(DECOR, true);
    return w;
}

bool is_decor(const QWidget* w) {
    return w && w->property(DECOR).toBool();
}

void announce(QWidget* b, Role role, const QString& name) {
    set_role(b, role);
    b->setAccessibleName(name);
}

void set_role(QWidget* w, Role role) {
    w->setProperty(ROLE, int(role));
}

void set_checked_state(QWidget* b, bool on) {
    if (b->property(CHECKED).toBool() == on && b->property(CHECKED).isValid()) return;
    b->setProperty(CHECKED, on);
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    if (has_role(b, Role::Tab))
        changed.selected = true;
    else
        changed.checked = true;
    QAccessibleStateChangeEvent event(b, changed);
    QAccessible::updateAccessibility(&event);
}

void also_said(QWidget* card, const QString& text) {
    card->setProperty(ALSO, text);
}

void stands_for(QWidget* control, QWidget* card) {
    set_link(control, kStandsFor, card);
    for (QWidget* d : card->findChildren<QWidget*>())
        if (d != control && !d->isAncestorOf(control) && !control->isAncestorOf(d)) decor(d);
}

QString shown_texts(const QWidget* w) {
    QStringList texts;
    if (!w) return {};
    for (const auto* l : w->findChildren<QLabel*>())
        if (shown_in(l, w))
            if (const QString t = label_text(l).trimmed(); !t.isEmpty()) texts << t;
    return joined(texts);
}

void modal(QWidget* layer) {
    layer->setProperty(MODAL, true);
    if (!own_child<ModalWatch>(layer, kModalWatch)) new ModalWatch(layer);
}

void end_modal(QWidget* layer) {
    if (!layer || !layer->property(MODAL).toBool()) return;
    layer->setProperty(MODAL, false);
    if (auto* watch = own_child<ModalWatch>(layer, kModalWatch)) watch->closed();
}

QWidget* holding_layer(const QWidget* window) {
    if (!window) return nullptr;
    const QObjectList& kids = window->children();
    for (qsizetype i = kids.size(); i-- > 0;)
        if (holds(kids[i])) return static_cast<QWidget*>(kids[i]);
    return nullptr;
}

void alert(QWidget* w) {
    if (!w) return;
    set_role(w, Role::Alert);
    if (Kit* kit = kit_in(w)) emit kit->reader_told(w, true);
    if (!QAccessible::isActive()) return;
    // A text built a moment ago shows once the event loop turns: a reader
    // asked about it before then would find nothing showing.
    QTimer::singleShot(0, w, [w] {
        if (!w->isVisible()) return;
        QAccessibleEvent shown(w, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
        QAccessibleEvent said(w, QAccessible::Alert);
        QAccessible::updateAccessibility(&said);
    });
}

void move_reader(QWidget* w) {
    if (!w) return;
    set_link(w->window(), kReaderAt, w);
    if (Kit* kit = kit_in(w)) emit kit->reader_told(w, false);
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(w, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

QWidget* reader_point(const QWidget* w) {
    return w ? linked(w->window(), kReaderAt) : nullptr;
}

QWidget* first_heading(const QWidget* w) {
    for (auto* l : w->findChildren<QLabel*>())
        if (has_role(l, Role::Heading) && shown_in(l, w)) return l;
    return nullptr;
}

QWidget* first_text(const QWidget* w) {
    for (auto* l : w->findChildren<QLabel*>()) {
        if (!shown_in(l, w) || label_text(l).trimmed().isEmpty()) continue;
        bool told = true;
        for (const QWidget* a = l; a && a != w; a = a->parentWidget())
            if (is_decor(a) || (a != l && qobject_cast<const QAbstractButton*>(a))) told = false;
        if (told) return l;
    }
    return nullptr;
}

QRect reachable_rect(const QWidget* w) {
    if (!w || !w->isVisible()) return {};
    const QWidget* win = w->window();
    QRect r(w->mapTo(win, QPoint(0, 0)), w->size());
    r &= win->rect();
    for (const QWidget* a = w->parentWidget(); a && a != win; a = a->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(a->parentWidget());
        if (area && area->viewport() == a) r &= QRect(a->mapTo(win, QPoint(0, 0)), a->size());
    }
    return r;
}

bool on_screen(const QWidget* w) {
    return w && !beneath_modal(w) && in_view(w);
}

bool in_view(const QWidget* w) {
    if (!w || !w->isVisible()) return false;
    const QRect r = reachable_rect(w);
    if (r.isEmpty()) return false;
    if (!operable_widget(w)) return true;
    return r.contains(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()).center());
}

void install_access() {
    static const bool installed = [] {
        QAccessible::installFactory(kit_accessible);
        return true;
    }();
    (void)installed;
}

} // namespace zarnel::ui
