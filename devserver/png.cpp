#include "png.h"

#include "private_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <zlib.h>

namespace zarnel::devserver {

namespace {

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

const Bytef* bytes_of(const std::string& text) {
    return reinterpret_cast<const Bytef*>(text.data());
}

// Length, type, data and the CRC-32 of type and data.
void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, std::uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, std::uint32_t(::crc32(0L, bytes_of(body), uInt(body.size()))));
}

// The zlib stream of the pixel rows; empty when zlib fails.
std::string deflated(const std::string& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, bytes_of(raw), uLong(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

char channel(int v) {
    return char(std::clamp(v, 0, 255));
}

} // namespace

std::string png_rgb(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
    std::string raw;
    raw.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            for (const int v : c)
                raw.push_back(channel(v));
        }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, std::uint32_t(width));
    put32(header, std::uint32_t(height));
    header += std::string{char(8), char(2), char(0), char(0), char(0)}; // 8-bit RGB
    chunk(png, "IHDR", header);
    const std::string idat = deflated(raw);
    if (idat.empty()) return {};
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

bool write_private_bytes(const std::filesystem::path& path, const std::string& bytes) {
    if (bytes.empty()) return false;
    FILE* file = create_private_file(path);
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace zarnel::devserver
