#include "ui/access.h"

#include "ui/builders.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace zarnel::ui {

namespace {

const char* const DECOR = "zarnel_decor";
const char* const ROLE = "zarnel_role";
const char* const CHECKED = "zarnel_checked";

std::optional<Role> role_of(const QWidget* w) {
    const QVariant v = w->property(ROLE);
    if (!v.isValid()) return std::nullopt;
    return Role(v.toInt());
}

bool checkable(Role r) {
    return r == Role::Toggle || r == Role::Tab || r == Role::Choice;
}

// The child widgets a reader hears about: decorations are left out.
QList<QWidget*> told_children(const QWidget* w) {
    QList<QWidget*> out;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && !is_decor(c)) out.append(c);
    }
    return out;
}

// A widget that holds others; only the parts worth hearing are its children.
class ContainerAccessible : public QAccessibleWidget {
public:
    explicit ContainerAccessible(QWidget* w, QAccessible::Role r = QAccessible::Client)
        : QAccessibleWidget(w, r) {}
    int childCount() const override { return int(told_children(widget()).size()); }
    QAccessibleInterface* child(int i) const override {
        const QList<QWidget*> kids = told_children(widget());
        return i >= 0 && i < kids.size() ? QAccessible::queryAccessibleInterface(kids[i]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c ? int(told_children(widget()).indexOf(c->object())) : -1;
    }
};

// A painted row of text: read by its name, nothing inside it.
class TextAccessible : public QAccessibleWidget {
public:
    explicit TextAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Screen readers get a label's text exactly (Qt's default would drop '&').
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QString own = widget()->accessibleName();
        if (!own.isEmpty()) return own;
        const auto* kit_label = qobject_cast<const Label*>(widget());
        return kit_label ? kit_label->shown_text() : static_cast<QLabel*>(widget())->text();
    }
};

// A kit button: its role and name, its checked state where it has one, and
// the press. What is drawn on it is not read apart from it.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QAccessible::Role role() const override {
        switch (role_of(widget()).value_or(Role::Button)) {
        case Role::Tab:
            return QAccessible::PageTab;
        case Role::Choice:
            return QAccessible::RadioButton;
        case Role::Text:
            return QAccessible::StaticText;
        case Role::Toggle:
        case Role::Button:
            break;
        }
        return QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        s.pressed = button()->isDown();
        if (checkable(role_of(widget()).value_or(Role::Button))) {
            s.checkable = true;
            s.checked = widget()->property(CHECKED).toBool();
        }
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled()) button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* kit_accessible(const QString& key, QObject* o) {
    if (!o || !o->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(o);
    if (key == QLatin1String("zarnel::ui::Label")) return new LabelAccessible(w);
    if (key == QLatin1String("zarnel::ui::Button")) return new ButtonAccessible(w);
    if (key == QLatin1String("zarnel::ui::LazyList"))
        return new ContainerAccessible(w, QAccessible::List);
    if (key != QLatin1String("QWidget")) return nullptr;
    if (role_of(w) == Role::Text) return new TextAccessible(w);
    return new ContainerAccessible(w);
}

} // namespace

QWidget* decor(QWidget* w) {
    if (w) w->setProperty(DECOR, true);
    return w;
}

bool is_decor(const QWidget* w) {
    return w && w->property(DECOR).toBool();
}

void announce(QWidget* b, Role role, const QString& name) {
    b->setProperty(ROLE, int(role));
    b->setAccessibleName(name);
}

void set_checked_state(QWidget* b, bool on) {
    if (b->property(CHECKED).toBool() == on && b->property(CHECKED).isValid()) return;
    b->setProperty(CHECKED, on);
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(b, changed);
    QAccessible::updateAccessibility(&event);
}

void install_access() {
    static const bool installed = [] {
        QAccessible::installFactory(kit_accessible);
        return true;
    }();
    (void)installed;
}

} // namespace zarnel::ui
