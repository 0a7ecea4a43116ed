#pragma once
// What a screen reader meets on a page, through Qt's accessibility
// interfaces (the tree a phone's reader walks): every control that can be
// operated has a human name that is not an icon's file name, every text field
// is named, and nothing is read twice in a row.
#include "shell/root.h"
#include "ui/kit.h"

#include <QAccessible>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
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

struct AccessReport {
    int checked = 0;
    QStringList problems;
};

// Walks what a reader can reach from `window`, in reading order.
class AccessWalk {
public:
    explicit AccessWalk(QWidget* window) : window_(window) {}

    AccessReport run() {
        visit(QAccessible::queryAccessibleInterface(window_), QStringLiteral("root"));
        return report_;
    }

private:
    // Not hidden on purpose, it or a parent. A page announces itself complete
    // while its newest widgets still wait for the event loop to show them.
    bool shown(QAccessibleInterface* ai) const {
        for (auto* w = qobject_cast<QWidget*>(ai->object()); w && w != window_;
             w = w->parentWidget())
            if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                w->testAttribute(Qt::WA_WState_Hidden))
                return false;
        return true;
    }

    void visit(QAccessibleInterface* ai, const QString& path) {
        if (!ai || !shown(ai)) return;
        ++report_.checked;
        const QString name = ai->text(QAccessible::Name).trimmed();
        const QString where =
            path + QLatin1Char('/') + (ai->object() ? ai->object()->objectName() : QString());
        if (operable(ai->role()) && name.isEmpty())
            report_.problems << QStringLiteral("%1: a control without a name").arg(where);
        if (!name.isEmpty() && icon_file_names().contains(name))
            report_.problems << QStringLiteral("%1: named after its icon (%2)").arg(where, name);
        if (!name.isEmpty() && name == last_name_)
            report_.problems << QStringLiteral("%1: \"%2\" read twice").arg(where, name);
        if (!name.isEmpty()) last_name_ = name;
        for (int i = 0; i < ai->childCount(); ++i)
            visit(ai->child(i), where);
    }

    QWidget* window_;
    AccessReport report_;
    QString last_name_;
};

// Checks every page the app announces as complete; verify() fails the test
// on any problem and prints how many elements each page had.
class AccessWatch : public QObject {
public:
    explicit AccessWatch(Root& root) : window_(&root) {
        connect(&root, &Root::page_complete, this, [this](QWidget*, const QString& name) {
            const AccessReport r = AccessWalk(window_).run();
            counts_ << QStringLiteral("%1: %2 elements").arg(name).arg(r.checked);
            for (const QString& p : r.problems)
                problems_ << name + QStringLiteral(": ") + p;
        });
    }
    // The pages checked so far, as "name: N elements".
    const QStringList& checked() const { return counts_; }
    void verify() const {
        for (const QString& c : counts_)
            qInfo("%s", qPrintable(c));
        QVERIFY2(!counts_.isEmpty(), "no page was checked");
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(QLatin1Char('\n'))));
    }

private:
    QPointer<QWidget> window_;
    QStringList counts_;
    QStringList problems_;
};

} // namespace zarnel::test
