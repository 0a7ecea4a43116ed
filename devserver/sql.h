// The one SQLite connection every store shares, a prepared statement that finalises itself, and
// the transaction that rolls back unless committed.
#pragma once

#include <cstdint>
#include <mutex>
#include <sqlite3.h>
#include <string>

namespace zarnel::devserver {

// The shared connection, held by one store call at a time: while a Held lives, every other
// request thread waits for it.
class Held {
public:
    sqlite3* handle() const { return db_; }
    std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }
    // Runs statements that return no rows.
    bool exec(const char* sql) const {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string last_error() const { return sqlite3_errmsg(db_); }

private:
    friend class Connection;
    Held(sqlite3* db, std::mutex& mutex) : lock_(mutex), db_(db) {}

    std::unique_lock<std::mutex> lock_;
    sqlite3* db_;
};

// One connection for every request thread, serialised by a mutex: the traffic of a development
// server is small, and one connection makes every transaction see the others' commits at once.
class Connection {
public:
    Connection() = default;
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens (or creates) the file in WAL mode with foreign keys on.
    bool open(const std::string& path, std::string& error) {
        const std::lock_guard lock(mutex_);
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            error = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
        // Outside any transaction: inside one, both would be ignored.
        if (sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr,
                         nullptr, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }
    Held hold() { return Held(db_, mutex_); }

private:
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

// Binds and reads by position.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    Statement(const Held& db, const char* sql) : Statement(db.handle(), sql) {}
    Statement(const Held& db, const std::string& sql) : Statement(db.handle(), sql.c_str()) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }

    Statement& bind(int index, std::int64_t value) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& value) {
        if (stmt_)
            sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }

    // True while a row is available.
    bool next() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
    // Runs a statement that returns no rows.
    bool run() {
        if (!stmt_) return false;
        const int rc = sqlite3_step(stmt_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const {
        const auto* data = sqlite3_column_text(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(reinterpret_cast<const char*>(data),
                                  static_cast<std::size_t>(size))
                    : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a write that must change exactly one row.
inline bool changes_one_row(const Held& db, Statement& write) {
    return write.run() && db.changes() == 1;
}

// Rolls back unless committed, so every early return leaves the store as it was. A write
// transaction takes the write lock at once (BEGIN IMMEDIATE); a read one only makes its reads
// agree with each other.
class Transaction {
public:
    enum class Kind { write, read };

    explicit Transaction(const Held& db, Kind kind = Kind::write)
        : db_(db), open_(db.exec(kind == Kind::write ? "BEGIN IMMEDIATE" : "BEGIN")) {}
    ~Transaction() {
        if (open_) db_.exec("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return open_; }
    bool commit() {
        if (!open_) return false;
        open_ = false;
        if (db_.exec("COMMIT")) return true;
        db_.exec("ROLLBACK");
        return false;
    }

private:
    const Held& db_;
    bool open_;
};

} // namespace zarnel::devserver
