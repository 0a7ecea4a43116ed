#include "private_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnel::devserver {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

bool fail(std::string& error, const fs::path& path, const std::string& reason) {
    error = path.string() + ": " + reason;
    return false;
}

// fchmod as well as the creation mode: an existing file keeps its old mode through open().
int open_private(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, kPrivateFile);
    if (fd >= 0 && ::fchmod(fd, kPrivateFile) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool restrict_to_owner(const fs::path& path, std::error_code& ec) {
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (ec) return false;
    if (type != fs::file_type::directory && type != fs::file_type::regular) return true;
    fs::permissions(path, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove,
                    ec);
    return !ec;
}

} // namespace

bool make_private_directories(const fs::path& dir, std::string& error) {
    fs::path level;
    for (const fs::path& part : dir) {
        level /= part;
        if (::mkdir(level.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
            return fail(error, level, std::strerror(errno));
    }
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return !ec || fail(error, dir, ec.message());
}

bool make_private_tree(const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (!restrict_to_owner(dir, ec)) return fail(error, dir, ec.message());
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (!restrict_to_owner(it->path(), ec)) return fail(error, it->path(), ec.message());
    return !ec || fail(error, dir, ec.message());
}

FILE* create_private_file(const fs::path& path) {
    const int fd = open_private(path, O_WRONLY | O_TRUNC);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
}

bool ensure_private_file(const fs::path& path) {
    const int fd = open_private(path, O_RDWR);
    return fd >= 0 && ::close(fd) == 0;
}

} // namespace zarnel::devserver
