#include "db.h"

#include "migrations.h"
#include "private_files.h"

namespace zarnel::devserver {

bool Db::open(const std::string& path, std::string& error) {
    // Made private before SQLite opens it: SQLite creates the -wal, -shm and -journal files with
    // the mode of the database file.
    if (!ensure_private_file(path)) {
        error = "cannot create " + path + " with mode 0600";
        return false;
    }
    if (!connection_.open(path, error)) return false;
    return bring_up_to_date(connection_.hold(), error);
}

int Db::schema_version() {
    return devserver::schema_version(connection_.hold());
}

} // namespace zarnel::devserver
