#pragma once
// Opening a page from a table of cases, where the route is known by its name
// and the argument as the server's record (or nothing).
#include "logic/actions_orders.h"
#include "logic/nav.h"
#include "shell/navigator.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtTest>
#include <optional>

namespace zarnel::test {

// The route named `name`; a name the table lacks fails the test.
inline const nav::Route& route_named(const QString& name) {
    const nav::Route* row = nav::route(name);
    if (!row) QTest::qFail(qPrintable(QStringLiteral("no route ") + name), __FILE__, __LINE__);
    static const nav::Route none{"", "", "", "", false, false};
    return row ? *row : none;
}

// Opens route `name` with `arg`: an order in progress as its record, a
// thread or a wallet by its id, a tab or size class by its number.
inline void open_page(Navigator& nav, const QString& name, const QJsonValue& arg = {}) {
    const std::optional<int> number =
        arg.isDouble() ? std::optional<int>(arg.toInt()) : std::nullopt;
    if (name == QLatin1String("task"))
        nav.go(nav::routes::task, proto::TaskRecord::of(arg.toObject()));
    else if (name == QLatin1String("tv"))
        nav.go(nav::routes::tv, arg);
    else if (name == QLatin1String("wallet_del"))
        nav.go(nav::routes::wallet_del, arg);
    else if (name == QLatin1String("orders"))
        nav.go(nav::routes::orders, number);
    else if (name == QLatin1String("buy"))
        nav.go(nav::routes::buy, number);
    else
        nav.open(route_named(name));
}

} // namespace zarnel::test
