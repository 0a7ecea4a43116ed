#pragma once
// What a screen reader meets on a page, through Qt's accessibility
// interfaces (the tree a phone's reader walks, its hit tests and the events
// it hears):
// - every control that can be operated has a human name that is not an
//   icon's file name, every text field is named, nothing is read twice in a
//   row, and a progress bar is named and offers no action;
// - a toast or a live banner raises the alert event as it shows; a new page
//   puts the reader on its title (a focus event on its heading, or on the
//   page named after its tab); a dialog puts the reader inside it;
// - a touch (a hit test every 40 px) anywhere on a card or a button lands
//   on a named node;
// - only what a finger can reach is reported showing: not what lies under
//   the tab bar or a modal layer, nor what is scrolled out of view;
// - checkable and selectable controls carry their state: toggles and
//   choices checkable, tabs selectable inside a tab list with one selected,
//   one choice checked in each set;
// - every text a page shows is read by some node (a card's control says
//   what its card shows);
// - two controls with the same name and role do not act on different
//   things (sit in different cards).
#include "shell/root.h"
#include "ui/kit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace zarnel::test {

// The packaged pictures' names ("left", "copy", "bell"...): no control may be
// called that.
inline const QSet<QString>& icon_file_names() {
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const QString& f : QDir(QStringLiteral(":/img")).entryList({"*.png"}))
            out.insert(f.section(QLatin1Char('.'), 0, 0));
        return out;
    }();
    return names;
}

inline bool operable(QAccessible::Role r) {
    switch (r) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
        return true;
    default:
        return false;
    }
}

// What the reader was told: the kit tells the accessibility bus and says so
// (offscreen, Qt has no bus to tell: QAccessible::isActive() stays false).
struct HeardEvent {
    QPointer<QWidget> object;
    bool alert;
};

struct AccessReport {
    int checked = 0;
    int points = 0;
    QStringList problems;
};

// The letters and digits of `s`, as words, lower case.
inline QStringList words_of(const QString& s) {
    static const QRegularExpression non_word(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QStringList out;
    for (const QString& w : s.toLower().split(non_word, Qt::SkipEmptyParts))
        out << w;
    return out;
}

// A node's name, description and value: what a reader says of it.
inline QString said(QAccessibleInterface* ai) {
    QString s = ai->text(QAccessible::Name) + QLatin1Char(' ') +
                ai->text(QAccessible::Description) + QLatin1Char(' ') +
                ai->text(QAccessible::Value);
    return s;
}

// Hidden on purpose, it or a parent up to `top`. A page announces itself
// complete while its newest widgets still wait for the event loop to show them.
inline bool hidden_within(const QWidget* w, const QWidget* top) {
    for (; w && w != top; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
            w->testAttribute(Qt::WA_WState_Hidden))
            return true;
    return false;
}

// The part of `w` a finger can reach: inside the window and inside every
// scroll area's viewport that holds it, and not under the tab bar. In window
// pixels.
inline QRect finger_rect(const QWidget* w, const QWidget* window) {
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    r &= window->rect();
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(a->parentWidget());
        if (area && area->viewport() == a) r &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
    }
    if (auto* bar = window->findChild<QWidget*>(QStringLiteral("bar"));
        bar && bar->isVisible() && bar != w && !bar->isAncestorOf(w)) {
        const QRect b(bar->mapTo(window, QPoint(0, 0)), bar->size());
        if (r.intersects(b)) r.setBottom(std::min(r.bottom(), b.top() - 1));
    }
    return r;
}

// The window's direct child holding `w`.
inline const QWidget* layer_holding(const QWidget* w, const QWidget* window) {
    while (w && w->parentWidget() != window)
        w = w->parentWidget();
    return w;
}

// The topmost modal layer of the window, if any: a layer over the whole
// window, above the frame, that takes every touch.
inline QWidget* modal_layer(QWidget* window) {
    const QObjectList& kids = window->children();
    for (qsizetype i = kids.size(); i-- > 0;) {
        auto* w = qobject_cast<QWidget*>(kids[i]);
        if (!w || !w->isVisible() || w->objectName() == QLatin1String("frame")) continue;
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents) || !w->mask().isEmpty()) continue;
        // One fading away shows a picture of itself, its parts hidden.
        bool parts = false;
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !c->isHidden()) parts = true;
        if (parts && w->geometry() == window->rect()) return w;
    }
    return nullptr;
}

inline bool beneath(const QWidget* w, QWidget* window, const QWidget* modal) {
    if (!modal) return false;
    const QWidget* own = layer_holding(w, window);
    const QObjectList& kids = window->children();
    return kids.indexOf(const_cast<QWidget*>(own)) < kids.indexOf(const_cast<QWidget*>(modal));
}

// The card a widget sits in, if any.
inline const QWidget* card_of(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->objectName() == QLatin1String("card") ||
            w->objectName().endsWith(QLatin1String("_card")))
            return w;
    return nullptr;
}

// Walks what a reader can reach from `window`, in reading order.
class AccessWalk {
public:
    explicit AccessWalk(QWidget* window) : window_(window) {}

    AccessReport run() {
        modal_ = modal_layer(window_);
        visit(QAccessible::queryAccessibleInterface(window_), QStringLiteral("root"), nullptr);
        check_duplicates();
        check_texts_read();
        check_touch();
        return report_;
    }

private:
    struct Node {
        QAccessibleInterface* ai;
        QString where;
    };

    void problem(const QString& where, const QString& what) {
        report_.problems << QStringLiteral("%1: %2").arg(where, what);
    }

    void visit(QAccessibleInterface* ai, const QString& path, QAccessibleInterface* parent) {
        if (!ai) return;
        auto* w = qobject_cast<QWidget*>(ai->object());
        if (w && hidden_within(w, window_)) return;
        ++report_.checked;
        const QString name = ai->text(QAccessible::Name).trimmed();
        const QString where = path + QLatin1Char('/') + (w ? w->objectName() : QString());
        nodes_ << Node{ai, where};
        told_ << ai->object();
        check_node(ai, w, name, where, parent);
        if (!name.isEmpty()) {
            last_name_ = name;
            last_role_ = ai->role();
            last_parent_ = parent ? parent->object() : nullptr;
        }
        for (int i = 0; i < ai->childCount(); ++i)
            visit(ai->child(i), where, ai);
    }

    void check_node(QAccessibleInterface* ai, QWidget* w, const QString& name, const QString& where,
                    QAccessibleInterface* parent) {
        const QAccessible::Role role = ai->role();
        const QAccessible::State st = ai->state();
        if (operable(role) && name.isEmpty())
            problem(where, QStringLiteral("a control without a name"));
        if (!name.isEmpty() && icon_file_names().contains(name))
            problem(where, QStringLiteral("named after its icon (%1)").arg(name));
        // A dialog is named by its title: the title after it is its label.
        // Two rows of a list may tell the same (two notices alike).
        const bool rows_alike =
            parent && parent->role() == QAccessible::List && last_parent_ == parent->object();
        if (!name.isEmpty() && name == last_name_ && last_role_ != QAccessible::Dialog &&
            !rows_alike)
            problem(where, QStringLiteral("\"%1\" read twice").arg(name));
        if (role == QAccessible::ProgressBar) {
            if (name.isEmpty()) problem(where, QStringLiteral("a progress bar without a name"));
            if (ai->actionInterface() && !ai->actionInterface()->actionNames().isEmpty())
                problem(where, QStringLiteral("a progress bar offering actions"));
        }
        check_state(ai, role, st, where, parent);
        if (w && w != window_) check_showing(w, st, role, where);
    }

    // Checkable and selectable controls say so, and say which is on.
    void check_state(QAccessibleInterface* ai, QAccessible::Role role, QAccessible::State st,
                     const QString& where, QAccessibleInterface* parent) {
        if (role == QAccessible::Button && st.checkable)
            problem(where, QStringLiteral("a toggle told as a push button"));
        if ((role == QAccessible::CheckBox || role == QAccessible::RadioButton) && !st.checkable)
            problem(where, QStringLiteral("a checkable control without its state"));
        if (role == QAccessible::PageTab) {
            if (!st.selectable) problem(where, QStringLiteral("a tab without a selected state"));
            if (!parent || parent->role() != QAccessible::PageTabList)
                problem(where, QStringLiteral("a tab outside a tab list"));
        }
        // One tab is shown; at most one choice of a set is chosen.
        if ((role == QAccessible::PageTabList && on_count(ai) != 1) ||
            (has_child_role(ai, QAccessible::RadioButton) && on_count(ai) > 1))
            problem(where, QStringLiteral("a set of %1 with %2 chosen")
                               .arg(role == QAccessible::PageTabList ? "tabs" : "choices")
                               .arg(on_count(ai)));
    }

    static bool has_child_role(QAccessibleInterface* ai, QAccessible::Role r) {
        for (int i = 0; i < ai->childCount(); ++i)
            if (QAccessibleInterface* c = ai->child(i); c && c->role() == r) return true;
        return false;
    }
    static int on_count(QAccessibleInterface* ai) {
        int n = 0;
        for (int i = 0; i < ai->childCount(); ++i)
            if (QAccessibleInterface* c = ai->child(i))
                if (c->role() == QAccessible::PageTab
                        ? c->state().selected
                        : (c->role() == QAccessible::RadioButton && c->state().checked))
                    ++n;
        return n;
    }

    // Reported showing only where a finger can reach it.
    void check_showing(QWidget* w, QAccessible::State st, QAccessible::Role role,
                       const QString& where) {
        if (beneath(w, window_, modal_)) {
            problem(where, QStringLiteral("in the tree beneath a modal layer"));
            return;
        }
        if (st.invisible || st.offscreen || !w->isVisible()) return;
        const QRect reach = finger_rect(w, window_);
        const QRect whole(w->mapTo(window_, QPoint(0, 0)), w->size());
        if (reach.isEmpty())
            problem(where, QStringLiteral("reported showing, out of a finger's reach"));
        else if (operable(role) && !reach.contains(whole.center()))
            problem(where,
                    QStringLiteral("a control reported showing with its middle out of reach"));
    }

    // Same name and role, in different cards: they act on different things
    // and a reader cannot tell which is which.
    void check_duplicates() {
        QHash<QString, const QWidget*> first_card;
        for (const Node& n : nodes_) {
            const QAccessible::Role role = n.ai->role();
            auto* w = qobject_cast<QWidget*>(n.ai->object());
            if (!operable(role) || !w || n.ai->state().offscreen) continue;
            const QString key =
                QString::number(role) + QLatin1Char('|') + n.ai->text(QAccessible::Name);
            const QWidget* card = card_of(w);
            if (!card) continue;
            if (auto it = first_card.constFind(key); it != first_card.constEnd() && *it != card)
                problem(n.where, QStringLiteral("\"%1\" also names a control of another card")
                                     .arg(n.ai->text(QAccessible::Name)));
            first_card.insert(key, card);
        }
    }

    // Every text shown where a finger reaches is read by the node that holds
    // it, or by one of that node's own.
    void check_texts_read() {
        for (auto* l : window_->findChildren<QLabel*>()) {
            if (!l->isVisible() || hidden_within(l, window_) || told_.contains(l)) continue;
            if (beneath(l, window_, modal_) || finger_rect(l, window_).isEmpty()) continue;
            const QStringList words = words_of(l->text());
            // An initial in an avatar, a glyph: pictures rather than texts.
            if (words.isEmpty() || l->text().trimmed().size() < 2) continue;
            const QWidget* holder = l->parentWidget();
            while (holder && !told_.contains(const_cast<QWidget*>(holder)))
                holder = holder->parentWidget();
            if (!holder) continue;
            // A choice's "Selected" and a switch's "On" or "Off" are their checked state.
            if (QAccessibleInterface* h =
                    QAccessible::queryAccessibleInterface(const_cast<QWidget*>(holder));
                h && (h->state().checkable || h->state().selected))
                continue;
            const QString heard = words_of(subtree_said(holder)).join(QLatin1Char(' '));
            const QStringList heard_words = words_of(heard);
            for (const QString& word : words)
                if (!heard_words.contains(word) && !(unspaced(word) && heard.contains(word))) {
                    problem(
                        l->objectName(),
                        QStringLiteral("\"%1\" is shown and not read").arg(l->text().simplified()));
                    break;
                }
        }
    }

    // Written without spaces between words (Chinese): a word of it is read
    // when a reader says it within a longer run.
    static bool unspaced(const QString& word) {
        return std::any_of(word.begin(), word.end(),
                           [](QChar c) { return c.script() == QChar::Script_Han; });
    }

    static QString subtree_said(const QWidget* holder) {
        QString out;
        std::function<void(QAccessibleInterface*)> add = [&](QAccessibleInterface* ai) {
            if (!ai) return;
            out += said(ai) + QLatin1Char(' ');
            for (int i = 0; i < ai->childCount(); ++i)
                add(ai->child(i));
        };
        add(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(holder)));
        return out;
    }

    // A touch every 40 px on every card and button lands on a named node.
    void check_touch() {
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window_);
        for (auto* w : window_->findChildren<QWidget*>()) {
            const bool card = w->objectName() == QLatin1String("card") ||
                              w->objectName().endsWith(QLatin1String("_card"));
            if (!card && !qobject_cast<QAbstractButton*>(w)) continue;
            if (!w->isVisible() || hidden_within(w, window_) || beneath(w, window_, modal_))
                continue;
            const QRect reach = finger_rect(w, window_);
            for (int y = reach.top() + 20; y < reach.bottom(); y += 40)
                for (int x = reach.left() + 20; x < reach.right(); x += 40)
                    touch_at(top, QPoint(x, y), w);
        }
    }

    void touch_at(QAccessibleInterface* top, QPoint at, QWidget* on) {
        // The card or button must be what a finger meets there.
        QWidget* met = window_->childAt(at);
        if (met != on && !on->isAncestorOf(met)) return;
        ++report_.points;
        const QPoint global = window_->mapToGlobal(at);
        QAccessibleInterface* hit = top;
        for (int depth = 0; depth < 64; ++depth) {
            QAccessibleInterface* next = hit->childAt(global.x(), global.y());
            if (!next) break;
            hit = next;
        }
        if (hit->text(QAccessible::Name).trimmed().isEmpty()) {
            auto* w = qobject_cast<QWidget*>(hit->object());
            problem(on->objectName(), QStringLiteral("a touch at (%1, %2) lands on an unnamed %3")
                                          .arg(at.x())
                                          .arg(at.y())
                                          .arg(w ? w->metaObject()->className() : "node"));
        }
    }

    QWidget* window_;
    QWidget* modal_ = nullptr;
    AccessReport report_;
    QString last_name_;
    QAccessible::Role last_role_ = QAccessible::NoRole;
    QObject* last_parent_ = nullptr;
    QList<Node> nodes_;
    QSet<QObject*> told_;
};

// Checks every page the app announces as complete, and what the reader was
// told as it came: verify() fails the test on any problem and prints, per
// page, the nodes checked and the points touched.
class AccessWatch : public QObject {
public:
    explicit AccessWatch(Root& root) : window_(&root) {
        ui::Kit& kit = ui::kit_of(&root);
        QWidget* window = &root;
        if (auto* body = window->findChild<QWidget*>(QStringLiteral("body")))
            for (QObject* o : body->children())
                if (auto* page = qobject_cast<QWidget*>(o); page && !hidden_within(page, body))
                    last_greeted_name_ = page->objectName();
        window->installEventFilter(this);
        connect(&kit, &ui::Kit::reader_told, this, [this](QWidget* node, bool alert) {
            heard_.append({node, alert});
        });
        connect(&root, &Root::page_complete, this,
                [this](QWidget* page, const QString& name) { complete(page, name); });
    }
    // The pages checked so far, as "name: N nodes, M points".
    const QStringList& checked() const { return counts_; }
    void verify() {
        QCoreApplication::processEvents();
        check_alerts();
        for (const QString& c : counts_)
            qInfo("%s", qPrintable(c));
        QVERIFY2(!counts_.isEmpty(), "no page was checked");
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(QLatin1Char('\n'))));
    }

protected:
    // Toasts and banners come and go between pages: each is looked at once
    // shown.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { check_alerts(); });
        return false;
    }

private:
    // The page is walked as a member meets it: once what was just built is
    // shown and laid out (after the turn of the event loop that shows it).
    void complete(QWidget* page, const QString& name) {
        QTimer::singleShot(0, this, [this, page = QPointer<QWidget>(page), name] {
            if (!page || !window_) {
                problems_ << name + QStringLiteral(": replaced before a reader could meet it");
                return;
            }
            for (int i = 0; i < 4; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            walk(name);
            // After whatever else answers the page's completion (a page shown
            // bare greets the reader once its content is there).
            QTimer::singleShot(0, this, [this, page, name] {
                if (page) check_greeting(page, name);
            });
        });
        check_alerts();
    }

    void walk(const QString& name) {
        const AccessReport r = AccessWalk(window_).run();
        counts_ << QStringLiteral("%1: %2 nodes checked, %3 grid points touched")
                       .arg(name)
                       .arg(r.checked)
                       .arg(r.points);
        for (const QString& p : r.problems)
            problems_ << name + QStringLiteral(": ") + p;
    }

    // A new page puts the reader on its title; a dialog, inside it.
    void check_greeting(QWidget* part, const QString& name) {
        QWidget* page = part;
        while (page && page->parentWidget() &&
               page->parentWidget()->objectName() != QLatin1String("body"))
            page = page->parentWidget();
        QWidget* modal = modal_layer(window_);
        QWidget* where = modal ? modal : (page && page->parentWidget() ? page : nullptr);
        if (!where || where == last_greeted_) return;
        // The same page built again after the member's own action keeps the
        // reader where it was.
        const bool again = last_greeted_name_ == where->objectName() && !modal;
        last_greeted_ = where;
        if (!modal) last_greeted_name_ = where->objectName();
        if (again) return;
        QList<QWidget*> told;
        for (const HeardEvent& e : heard_)
            if (!e.alert) told << e.object;
        // Greeted before this watch began, the reader is still there.
        QList<QWidget*> inside = where->findChildren<QWidget*>();
        inside << where;
        for (QWidget* w : inside)
            if (QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
                ai && ai->state().focused && w != window_)
                told << w;
        for (QWidget* w : told) {
            if (!w || (w != where && !where->isAncestorOf(w))) continue;
            QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
            const bool title = modal || w == where || ai->role() == QAccessible::Heading;
            if (title && !ai->text(QAccessible::Name).trimmed().isEmpty()) return;
        }
        problems_ << QStringLiteral("%1: %2 (%3) came without its title said to the reader")
                         .arg(name, modal ? QStringLiteral("a dialog") : QStringLiteral("the page"),
                              where->objectName());
    }

    // Every toast and live banner on screen raised the alert event.
    void check_alerts() {
        if (!window_) return;
        for (auto* w : window_->findChildren<QWidget*>()) {
            const QString n = w->objectName();
            if (n != QLatin1String("toast_bubble") && n != QLatin1String("live_banner_card"))
                continue;
            if (!w->isVisible() || alerted_.contains(w)) continue;
            bool heard = false;
            for (const HeardEvent& e : heard_)
                if (e.alert && e.object &&
                    (e.object == w || w->isAncestorOf(e.object) || e.object->isAncestorOf(w)) &&
                    QAccessible::queryAccessibleInterface(e.object)->role() ==
                        QAccessible::Notification)
                    heard = true;
            alerted_ << w;
            if (!heard)
                problems_ << QStringLiteral("%1 shown without an alert: %2").arg(n, ui_text(w));
        }
    }

    static QString ui_text(QWidget* w) {
        QStringList t;
        for (auto* l : w->findChildren<QLabel*>())
            t << l->text();
        return t.join(QStringLiteral(" "));
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> last_greeted_;
    QString last_greeted_name_;
    QSet<QWidget*> alerted_;
    QList<HeardEvent> heard_;
    QStringList counts_;
    QStringList problems_;
};

} // namespace zarnel::test
