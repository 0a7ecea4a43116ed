// The state folder holds password hashes, authenticator secrets and private keys: it and
// everything in it are for the user running the server alone (folders 0700, files 0600), whatever
// the umask.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace zarnel::devserver {

// Creates `dir` and any missing parents with mode 0700; an existing `dir` is set to 0700.
bool make_private_directories(const std::filesystem::path& dir, std::string& error);

// Takes group and other permissions away from `dir` and every folder and file under it (links
// are left alone), for state folders made before they were private.
bool make_private_tree(const std::filesystem::path& dir, std::string& error);

// Opens `path` for writing from empty, as mode 0600 from the first byte; nullptr on failure.
FILE* create_private_file(const std::filesystem::path& path);

// Makes sure `path` exists with mode 0600, keeping its content.
bool ensure_private_file(const std::filesystem::path& path);

} // namespace zarnel::devserver
