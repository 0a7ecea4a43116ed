/*
 * Decides whether an Ogg file's video fits the frame limits, from the stream headers alone and
 * without decoding anything. The file is mapped and searched for page marks; each candidate is
 * accepted only after its lengths and checksum hold, and pages that open a stream hand over the
 * start of their first packet, which names the codec. Pages and packets are views into the
 * mapping, so nothing is copied and none may outlive it. The first stream that does not fit ends
 * the scan with its own result.
 */
#include "logic/ogg.h"

#include <QFile>
#include <array>
#include <optional>
#include <string_view>

namespace zarnel {

namespace {

constexpr std::string_view CAPTURE("OggS", 4);
// The fixed part of a page header. Its last byte, at offset 26, counts the segment lengths that
// follow, so the full header is 27 bytes plus that count.
constexpr qsizetype PAGE_HEADER = 27;
constexpr int FIRST_PAGE_OF_STREAM = 0x02;
constexpr int FULL_SEGMENT = 255;
// A Theora identification header: 0x80, "theora", three version bytes, then
// the frame's width and height in 16-pixel macroblocks, 16 bits each.
constexpr std::string_view THEORA("\x80theora", 7);
// 7 bytes of signature and 3 of version put the width at offsets 10 and 11 and the height at 12
// and 13, so a packet needs 14 bytes before either is read.
constexpr qsizetype THEORA_SIZE_END = 14;
constexpr int MACROBLOCK = 16;

// The streams that carry no picture: sound, and the index of a file.
constexpr std::array<std::string_view, 5> PICTURELESS{std::string_view("\x01vorbis", 7),
                                                      std::string_view("OpusHead", 8),
                                                      std::string_view("Speex   ", 8),
                                                      std::string_view("\x7f"
                                                                       "FLAC",
                                                                       5),
                                                      std::string_view("fishead\0", 8)};

// Goes through unsigned char because plain char may be signed: a byte such as 0x80 would otherwise
// widen to a negative number and spoil the shifts and comparisons. The caller checks that `i` is
// in range.
unsigned byte_at(std::string_view s, qsizetype i) {
    return static_cast<unsigned char>(s[size_t(i)]);
}

// Ogg's CRC: polynomial 0x04C11DB7, most significant bit first, from 0.
const std::array<quint32, 256>& crc_table() {
    // Built once, on the first call; initialising a local static is thread-safe, so checks may run
    // on several threads at once.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

// The page's checksum, counted with its own checksum field as zeros.
quint32 page_crc(std::string_view page) {
    const auto& table = crc_table();
    quint32 crc = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        // Bytes 22 to 25 hold the stored checksum, which was computed while they were zero.
        const unsigned b = i >= 22 && i < 26 ? 0u : static_cast<unsigned char>(page[i]);
        crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
    }
    return crc;
}

struct Page {
    qsizetype length = 0;
    bool first_of_stream = false;
    std::string_view first_packet; // its start, as far as this page holds it
};

// The page that starts at `at`, or nothing where no valid page starts (as a
// demuxer sees it: a page is valid by its checksum).
std::optional<Page> page_at(std::string_view file, qsizetype at) {
    // substr throws when `at` is past the end; the caller passes only positions that find
    // returned.
    const std::string_view rest = file.substr(size_t(at));
    if (qsizetype(rest.size()) < PAGE_HEADER || byte_at(rest, 4) != 0) return std::nullopt;
    const int segments = int(byte_at(rest, 26));
    const qsizetype header = PAGE_HEADER + segments;
    if (qsizetype(rest.size()) < header) return std::nullopt;
    qsizetype body = 0, first = 0;
    bool first_done = false;
    // A packet is cut into segments of 255 bytes and ends at the first shorter one. With lengths
    // 255, 45, 30 the body is 330 bytes and the first packet 300; if all are 255, the packet runs
    // on into a later page and only this page's part is kept.
    for (int s = 0; s < segments; ++s) {
        const int lace = int(byte_at(rest, PAGE_HEADER + s));
        body += lace;
        if (!first_done) first += lace;
        first_done = first_done || lace < FULL_SEGMENT;
    }
    // A page cut off by the end of the file stops here, before the checksum would read past the
    // mapping.
    if (qsizetype(rest.size()) < header + body) return std::nullopt;
    const std::string_view page = rest.substr(0, size_t(header + body));
    // The field is little-endian. The top byte is widened to quint32 before its shift, so that a
    // value of 0x80 or more stays unsigned.
    const quint32 stored = byte_at(page, 22) | byte_at(page, 23) << 8 | byte_at(page, 24) << 16 |
                           quint32(byte_at(page, 25)) << 24;
    if (page_crc(page) != stored) return std::nullopt;
    return Page{header + body, (byte_at(page, 5) & FIRST_PAGE_OF_STREAM) != 0,
                page.substr(size_t(header), size_t(first))};
}

OggCheck theora_frame(std::string_view id) {
    if (qsizetype(id.size()) < THEORA_SIZE_END) return OggCheck::Unknown;
    // 64-bit arithmetic keeps the later product exact: a side can reach 65535 * 16 = 1048560. A
    // 1920 by 1088 frame is stored as 120 and 68 macroblocks and gives 2088960 pixels, exactly the
    // limit, which still fits.
    const qint64 w = qint64(byte_at(id, 10) << 8 | byte_at(id, 11)) * MACROBLOCK;
    const qint64 h = qint64(byte_at(id, 12) << 8 | byte_at(id, 13)) * MACROBLOCK;
    if (w == 0 || h == 0) return OggCheck::Unknown;
    const bool fits =
        w <= VIDEO_MAX_FRAME_SIDE && h <= VIDEO_MAX_FRAME_SIDE && w * h <= VIDEO_MAX_FRAME_PIXELS;
    return fits ? OggCheck::Fits : OggCheck::TooLarge;
}

OggCheck stream_kind(std::string_view first_packet) {
    // substr clips at the end of the packet, so a packet shorter than a signature simply does not
    // match.
    if (first_packet.substr(0, THEORA.size()) == THEORA) return theora_frame(first_packet);
    for (const std::string_view magic : PICTURELESS)
        if (first_packet.substr(0, magic.size()) == magic) return OggCheck::Fits;
    return OggCheck::Unknown;
}

} // namespace

OggCheck check_ogg_video(const QString& path) {
    QFile f(path);
    // The size test also turns away an empty file before it is mapped.
    if (!f.open(QIODevice::ReadOnly) || f.size() < PAGE_HEADER) return OggCheck::Unknown;
    const uchar* data = f.map(0, f.size());
    if (!data) return OggCheck::Unknown;
    const std::string_view file(reinterpret_cast<const char*>(data), size_t(f.size()));
    // Stays false when no valid page opens a stream, so a file of stray marks ends as Unknown
    // rather than Fits.
    bool streams = false;
    size_t at = file.find(CAPTURE);
    while (at != std::string_view::npos) {
        const std::optional<Page> page = page_at(file, qsizetype(at));
        if (!page) {
            // A mark without a valid page may be chance bytes or a damaged page, so its length is
            // not used and the search moves on by one byte.
            at = file.find(CAPTURE, at + 1);
            continue;
        }
        if (page->first_of_stream) {
            streams = true;
            if (const OggCheck kind = stream_kind(page->first_packet); kind != OggCheck::Fits)
                return kind;
        }
        // Jumping over the whole page keeps an "OggS" inside its body from being taken for a page.
        // Searching on, instead of expecting a page right there, also steps over junk between
        // pages.
        at = file.find(CAPTURE, at + size_t(page->length));
    }
    return streams ? OggCheck::Fits : OggCheck::Unknown;
}

} // namespace zarnel
