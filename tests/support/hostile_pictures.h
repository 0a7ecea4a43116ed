#pragma once
// Pictures a hostile server may send, made at test time: a progressive JPEG
// whose one small scan is repeated over and over. Each scan costs its decoder
// a pass over the whole picture, so a few kilobytes of them keep a decoder
// busy for seconds.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>

namespace zarnel::test {

namespace hostile_detail {

inline unsigned byte_at(const QByteArray& b, qsizetype i) {
    return static_cast<unsigned char>(b.at(i));
}

// Where the scan whose SOS marker is at `sos` ends: at the next marker after
// its entropy-coded data.
inline qsizetype scan_end(const QByteArray& b, qsizetype sos) {
    qsizetype i = sos + 2 + qsizetype(byte_at(b, sos + 2) << 8 | byte_at(b, sos + 3));
    while (i + 1 < b.size()) {
        const unsigned next = byte_at(b, i + 1);
        if (byte_at(b, i) == 0xFF && next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) return i;
        ++i;
    }
    return b.size();
}

} // namespace hostile_detail

// A progressive JPEG of `side` × `side` pixels of `colour` with `scans` scans
// in all: the encoder's own progression, then its smallest scan of AC
// coefficients again and again before the end.
inline QByteArray many_scan_jpeg(int side, int scans, const QColor& colour = QColor(40, 90, 200)) {
    using namespace hostile_detail;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    if (!writer.write(image)) return {};
    const QByteArray jpeg = out.data();
    QByteArray smallest;
    int own = 0;
    qsizetype end_of_scans = -1;
    for (qsizetype i = jpeg.indexOf("\xFF\xDA"); i >= 0 && i + 4 < jpeg.size();
         i = jpeg.indexOf("\xFF\xDA", i + 2)) {
        const qsizetype end = scan_end(jpeg, i);
        const int components = int(byte_at(jpeg, i + 4));
        const bool ac = byte_at(jpeg, i + 5 + 2 * components) != 0; // Ss
        if (ac && (smallest.isEmpty() || end - i < smallest.size()))
            smallest = jpeg.mid(i, end - i);
        ++own;
        end_of_scans = end;
        i = end - 2;
    }
    if (smallest.isEmpty() || own > scans) return {};
    QByteArray hostile = jpeg.left(end_of_scans);
    hostile.reserve(hostile.size() + smallest.size() * (scans - own) + 2);
    for (int n = own; n < scans; ++n)
        hostile += smallest;
    return hostile + QByteArray("\xFF\xD9", 2);
}

} // namespace zarnel::test
