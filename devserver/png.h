// Small PNG pictures made in code, compressed with zlib, for the demo's site files.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace zarnel::devserver {

using Rgb = std::array<int, 3>;

// An 8-bit RGB picture whose pixel (x, y) is `pixel(x, y)` (each channel 0-255); empty when
// zlib fails.
std::string png_rgb(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// Writes `bytes` as a new file of mode 0600; false for no bytes (a picture not made).
bool write_private_bytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace zarnel::devserver
