#pragma once
// SQL on a database file of the server's, through a connection of the test's own (the server's
// is in WAL mode, so reading beside it is safe).
#include "sql.h"

#include <QString>
#include <QStringList>

namespace zarnel::test {

// Runs statements; "" or SQLite's error.
inline QString run_sql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QString error;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        error = QStringLiteral("cannot open");
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
            error = QString::fromUtf8(message ? message : "failed");
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// The first column of every row of a query, as text, read only.
inline QStringList rows_of(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        devserver::Statement q(db, sql);
        while (q.next())
            rows << QString::fromStdString(q.text(0));
    }
    sqlite3_close(db);
    return rows;
}

} // namespace zarnel::test
