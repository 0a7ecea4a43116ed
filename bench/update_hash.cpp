// The digest check of a 50 MB update package, as the update overlay runs it
// (logic/download.h sha256_file): the longest gap between two frames of an
// interface that moves a progress bar every frame while the file is hashed,
// against two floors measured in the same run: the same interface idle, and
// the raw hashing speed of the whole file read in one go. Prints figures; not
// part of ctest.
#include "frame_gaps.h"
#include "logic/download.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <qcoro/qcorotask.h>

using namespace zarnel;
using zarnel::bench::FRAME_MS;
using zarnel::bench::Frames;
using zarnel::bench::run_for;

namespace {

constexpr qint64 PACKAGE_BYTES = 50LL * 1024 * 1024;
constexpr int IDLE_MS = 1000;

bool write_package(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    auto* words = reinterpret_cast<quint32*>(piece.data());
    for (qint64 done = 0; done < PACKAGE_BYTES; done += piece.size()) {
        QRandomGenerator::global()->fillRange(words, piece.size() / 4);
        if (f.write(piece) != piece.size()) return false;
    }
    return true;
}

QCoro::Task<> hash_into(QString path, std::optional<QString>* out) {
    *out = co_await sha256_file(path, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zarnel_update.apk"));
    if (!write_package(path)) {
        std::fprintf(stderr, "cannot write the package\n");
        return 1;
    }
    Frames window;
    window.show();
    run_for(300); // shown and settled

    window.restart();
    run_for(IDLE_MS);
    const qint64 idle_gap = window.longest_gap_ms();
    const int idle_frames = window.frames();

    QElapsedTimer raw;
    raw.start();
    QFile whole(path);
    whole.open(QIODevice::ReadOnly);
    const QByteArray raw_digest =
        QCryptographicHash::hash(whole.readAll(), QCryptographicHash::Sha256).toHex();
    const qint64 raw_ms = raw.elapsed();

    window.restart();
    std::optional<QString> digest;
    QElapsedTimer hashing;
    hashing.start();
    auto task = hash_into(path, &digest);
    while (!digest)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 hash_ms = hashing.elapsed();
    const qint64 hash_gap = window.longest_gap_ms();
    const int hash_frames = window.frames();

    std::printf("package: %lld MB, digest %s\n", PACKAGE_BYTES / (1024 * 1024),
                *digest == QString::fromLatin1(raw_digest) ? "matches" : "DIFFERS");
    std::printf("floor, idle interface:   longest frame gap %lld ms (%d paints in %d ms, a "
                "frame every %d ms asked)\n",
                idle_gap, idle_frames, IDLE_MS, FRAME_MS);
    std::printf(
        "floor, raw hashing:      %lld ms in one go (%.0f MB/s), no frame drawn meanwhile\n",
        raw_ms, raw_ms > 0 ? 50.0 * 1000 / raw_ms : 0.0);
    std::printf("sha256_file, in pieces:  %lld ms (%.2fx raw), longest frame gap %lld ms (%.1fx "
                "idle), %d paints\n",
                hash_ms, raw_ms > 0 ? double(hash_ms) / raw_ms : 0.0, hash_gap,
                idle_gap > 0 ? double(hash_gap) / idle_gap : 0.0, hash_frames);
    return *digest == QString::fromLatin1(raw_digest) ? 0 : 1;
}
