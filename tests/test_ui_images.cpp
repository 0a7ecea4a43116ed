// Remote images: the decoder's decisions and the image corpora, the loader
// against the real local server (memory and disk cache, what is never cached,
// the time-out, the size cap, pages left during a download), avatar boxes,
// and the server's site files.
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/token_store.h"
#include "support/await.h"
#include "support/devserver_process.h"
#include "support/hostile_pictures.h"
#include "support/peak_memory.h"
#include "support/server_client.h"
#include "ui/box.h"
#include "ui/images.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>
#include <httplib.h>

using namespace zarnel;
using namespace zarnel::ui;
using zarnel::test::await_sync;
using zarnel::test::DevServer;
using zarnel::test::peak_kib;
using zarnel::test::reset_peak;

namespace {

const QString TESTDATA = QStringLiteral(ZARNEL_TESTDATA_DIR);
// The PNG cases compare these colours exactly, since PNG loses nothing. In the loader cases RED
// usually stands for a picture that was already there and BLUE for the one that should arrive.
const QColor RED(220, 30, 30);
const QColor BLUE(30, 60, 220);

QByteArray encoded(const QImage& img, const char* format) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return buf.data();
}

// The same arguments give the same bytes, so a test can compare a file in the cache with a fresh
// solid(BLUE). RGB32 has no alpha, so the colour comes back unblended.
QByteArray solid(const QColor& c, const char* format = "PNG", QSize size = {16, 16}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return encoded(img, format);
}

// The classic 1x1 transparent GIF.
const QByteArray GIF = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// A picture's pixels drawn into a `size` widget, and how far the peak memory
// rose meanwhile, in KiB.
std::pair<QImage, qint64> drawn(Picture& pic, const QSize& size) {
    pic.resize(size);
    // The target is capped at 2000 a side, so an 8000 x 40 widget is looked at through its left
    // 2000 x 40 and the test itself needs no huge image.
    QImage shot(size.boundedTo(QSize(2000, 2000)), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // Reset after the target has been filled: its memory is then part of the starting value, and
    // the difference returned is what rendering added.
    reset_peak();
    const qint64 before = peak_kib();
    // DrawChildren without DrawWindowBackground: pixels the picture does not paint stay
    // transparent, which the blank and clipped cases read as alpha 0.
    pic.render(&shot, QPoint(), QRegion(QRect(QPoint(), shot.size())), QWidget::DrawChildren);
    return {shot, peak_kib() - before};
}

// The CRC-32 that PNG chunks carry, worked out bit by bit from the low end: it starts at all ones
// and is inverted at the end. 0 - (c & 1) is all ones when the low bit is set and zero otherwise,
// so the polynomial is mixed in without a branch.
quint32 crc32(const QByteArray& data) {
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise widen to a
        // negative number and flip the upper 24 bits too.
        c ^= static_cast<unsigned char>(byte);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Writes v with its high byte first, as PNG stores numbers: the shifts are 24, 16, 8 and 0, so
// 8193 (0x2001) becomes 00 00 20 01. The array must already reach to at + 3.
void put_u32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

// A small PNG whose header announces w × h (the pixels do not match).
QByteArray png_announcing(quint32 w, quint32 h) {
    // A PNG starts with 8 signature bytes, then the header chunk: its length at 8, its type at 12,
    // the width at 16, the height at 20, five more bytes, and the checksum at 29.
    QByteArray b = solid(RED);
    put_u32(b, 16, w);
    put_u32(b, 20, h);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from 12 on. It is renewed
    // so that a refusal comes from the size announced and not from a broken checksum.
    put_u32(b, 29, crc32(b.mid(12, 17)));
    return b;
}

// A small JPEG whose frame header announces w × h.
QByteArray jpeg_announcing(quint16 w, quint16 h) {
    QByteArray b = solid(RED, "JPEG");
    // FF C0 opens the frame header of a baseline JPEG. Two length bytes and one precision byte
    // follow, so the height sits at +5 and the width at +7, high byte first: 60000 is EA 60.
    const int sof = b.indexOf(QByteArray("\xFF\xC0", 2));
    b[sof + 5] = char(h >> 8);
    b[sof + 6] = char(h);
    b[sof + 7] = char(w >> 8);
    b[sof + 8] = char(w);
    return b;
}

// A file that cannot be opened reads as empty, so comparing it with the bytes of a picture fails
// for a missing file too.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// No picture gives an invalid colour, which equals neither RED nor BLUE, so a check of the colour
// also checks that there is a picture.
QColor centre_of(const QImage& img) {
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

// One client's session, request holder and image store, serving a shown
// window through its kit as the app's root does. Two of them on the same data
// directory are two runs of the app.
struct Images : zarnel::test::ServerClient {
    Images(const DevServer& server, const QString& data_dir, Clock& clock)
        : ServerClient(server, clock, data_dir, server.caFile()), store(session, net, clock),
          kit({clock, nullptr, &store}, &window) {
        // With the window already on screen, a widget put into it later and shown gets its show
        // event at once. The cases that load on first show wait for that.
        window.resize(200, 200);
        window.show();
    }
    // The order of these members matters: the kit is given pointers to the store and the window,
    // so it is built after both and destroyed before them. The store in turn uses the base's
    // session and net.
    ImageStore store;
    QWidget window;
    Kit kit;
};

} // namespace

// One server runs for the whole class, while the app and its data directory are new for each test
// row. A test stages answers with put_file() or blob(), loads them with rimg() into a Picture in
// the app's window, then checks three things: the pixels, the file in the disk cache and the
// number of requests the server saw.
class TestImages : public QObject {
    Q_OBJECT
    DevServer server;
    SystemClock clock;
    // Moves when a test advances it, so the time-out can be reached without waiting for it in real
    // time. The other cases run on the system clock.
    ManualClock manual;
    // Kept apart from the app so that it outlives a restart: a second client on the same directory
    // finds the disk cache the first one left.
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<Images> app;

    // rel must begin with a slash, as it is joined on without one. It is then also the path that
    // the site serves the file under.
    QString www(const QString& rel) const { return server.stateDir() + "/www" + rel; }
    // Makes the folders on the way and closes the file on return, so a request made next finds it
    // whole.
    void put_file(const QString& rel, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(www(rel)).path());
        QFile f(www(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Has the server answer `path` with these bytes and this status. The body travels as base64
    // because JSON cannot carry arbitrary bytes. `extra` adds further settings, such as a delay in
    // ms or headers; path, body and status are inserted last and win over the same keys in it.
    bool blob(const QString& path, const QByteArray& body, int status = 200,
              QJsonObject extra = {}) const {
        extra.insert("path", path);
        extra.insert("body_b64", QString::fromLatin1(body.toBase64()));
        extra.insert("status", status);
        return server.control("/control/blob", extra).value("ok").toBool();
    }
    int hits(const QString& path) const { return zarnel::test::site_requests(server, path); }
    QString full(const QString& path) const { return server.siteUrl() + path; }
    // The cache file is named after the absolute address, so a site path has to be completed
    // before its file can be looked up.
    QString disk(const QString& path) const { return app->store.disk_path(full(path)); }
    // The old client is gone before the new one is built. Assigning the new one directly would
    // build it while the old one still worked on the same directory.
    void restart_app(Clock& c) {
        app.reset();
        app = std::make_unique<Images>(server, data->path(), c);
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        // At scale 1 design sizes are widget pixels, so a box asked for at 92 can be checked as 92
        // x 92.
        set_canvas_scale(1.0);
        // Broken files are the point of several cases; their decoders' complaints are noise.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    }
    // Runs before each data row, not just before each test function. Answers set up by an earlier
    // row are cleared, and the empty data directory means that no picture is found on disk unless
    // the row puts it there.
    void init() {
        server.control("/control/blobs/clear");
        server.control("/control/files/log/clear");
        data = std::make_unique<QTemporaryDir>();
        restart_app(clock);
    }
    // Runs after a failed test too. The app must go here, before init() replaces the data
    // directory and so deletes the old one beneath it.
    void cleanup() { app.reset(); }

    void cache_hash_is_fnv1a_32() {
        // FNV-1a starts from this number, then for each byte does an exclusive or and a
        // multiplication by 16777619. Empty text goes through no step and gives the start value
        // itself. The values are pinned because the names of cached files come from them: another
        // hash would no longer find the files already on disk.
        QCOMPARE(cache_hash(QString()), 2166136261u);
        QCOMPARE(cache_hash(QStringLiteral("a")), 0xE40C292Cu);
        QCOMPARE(cache_hash(QStringLiteral("foobar")), 0xBF9CF968u);
        // Over the UTF-8 bytes (C3 A9), not the UTF-16 unit.
        QCOMPARE(cache_hash(QString(QChar(0xE9))), 513665217u);
        QCOMPARE(cache_hash(QStringLiteral("https://zarnel.app/img/a.png")), 2173800130u);
    }

    void cache_file_name() {
        const QString u = QStringLiteral("https://x.test/a.png");
        QCOMPARE(QFileInfo(app->store.disk_path(u)).fileName(),
                 QStringLiteral("rc_%1.bin").arg(cache_hash(u)));
        QCOMPARE(QFileInfo(app->store.disk_path(u)).path(), data->path());
    }

    void bytes_tex_decisions_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        const QByteArray png = solid(RED);
        const QByteArray jpeg = solid(RED, "JPEG");
        // A default QSize is -1 x -1, which is not valid. The test reads it as "must be refused".
        const QSize none;
        QTest::newRow("empty") << QByteArray() << none;
        QTest::newRow("png cut to 12 bytes") << png.left(12) << none;
        QTest::newRow("png cut to 13 bytes") << png.left(13) << none;
        // The header is whole but the end is missing: the closing chunk takes 12 of the 20 bytes
        // and the other 8 come from the chunk before it. A picture that is only partly there
        // counts as none.
        QTest::newRow("png cut in the pixels") << png.left(png.size() - 20) << none;
        QTest::newRow("png") << png << QSize(16, 16);
        QTest::newRow("jpeg") << jpeg << QSize(16, 16);
        QTest::newRow("webp") << solid(RED, "WEBP") << QSize(16, 16);
        // Whole and valid, as is the BMP in the next row, yet refused: the kind of picture
        // decides, not whether it could be decoded.
        QTest::newRow("gif") << GIF << none;
        QTest::newRow("bmp") << solid(RED, "BMP") << none;
        QTest::newRow("png behind a junk byte") << "\x01" + png << none;
        // Here the first byte names one format and the rest is another, so a matching first byte
        // is not enough. Nor is a good body enough, as the row before shows.
        QTest::newRow("jpeg body behind the png byte") << "\x89" + jpeg.mid(1) << none;
        QTest::newRow("png body behind the webp byte") << "R" + png.mid(1) << none;
        QTest::newRow("text") << QByteArray("<html>not an image</html>") << none;
        QTest::newRow("png announcing 100000 x 100000") << png_announcing(100000, 100000) << none;
        QTest::newRow("png announcing 8193 x 1") << png_announcing(8193, 1) << none;
        QTest::newRow("jpeg announcing 60000 x 60000") << jpeg_announcing(60000, 60000) << none;
        // From here on the pixels are real, so the limits are tried at their edge: a side of 8192
        // passes and 8193 does not.
        QTest::newRow("real png 8192 x 1") << solid(RED, "PNG", QSize(8192, 1)) << QSize(8192, 1);
        QTest::newRow("real png 8193 x 1") << solid(RED, "PNG", QSize(8193, 1)) << none;
        // Both sides are under 8192, but the area of 16,781,312 pixels is just over the 4096 x
        // 4096 = 16,777,216 that the next row shows to be accepted.
        QTest::newRow("real png 4096 x 4097") << solid(RED, "PNG", QSize(4096, 4097)) << none;
        QTest::newRow("real jpeg 4096 x 4096")
            << solid(RED, "JPEG", QSize(4096, 4096)) << QSize(4096, 4096);
        // Each scan of a progressive JPEG is a pass over the whole picture.
        QTest::newRow("progressive jpeg, 64 scans")
            << zarnel::test::many_scan_jpeg(1024, 64) << QSize(1024, 1024);
        QTest::newRow("progressive jpeg, 65 scans")
            << zarnel::test::many_scan_jpeg(1024, 65) << none;
        // In passes over the picture that would be 20,000 x 1,048,576, about 21 thousand million
        // pixels, from a picture of ordinary size.
        QTest::newRow("progressive jpeg, 20 000 scans")
            << zarnel::test::many_scan_jpeg(1024, 20000) << none;
    }
    void bytes_tex_decisions() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QImage img = bytes_tex(bytes);
        // One comparison covers both ways to fail: a picture that should have been refused and one
        // that should have been decoded.
        QCOMPARE(img.isNull(), !size.isValid());
        if (size.isValid()) QCOMPARE(img.size(), size);
    }

    // A decode that outlasts its time is refused, whatever the picture.
    void a_decode_past_its_time_is_refused() {
        const QByteArray jpeg = zarnel::test::many_scan_jpeg(4096, 64);
        // Accepted under the default bounds first, so the refusal below can only come from the
        // shorter time.
        QVERIFY(!bytes_tex(jpeg).isNull());
        DecodeBounds quick;
        // 64 scans of 4096 x 4096 visit about 1,070 million pixels, far more than 20 ms allow.
        quick.ms = 20;
        QVERIFY(bytes_tex(jpeg, {}, Fit::Contain, quick).isNull());
    }

    void image_corpora_data() {
        QTest::addColumn<QString>("dir");
        // "decode": every image file decodes (PngSuite's corrupt "x*" files are
        // rejected); "either": any file may go either way, but none may crash.
        QTest::addColumn<QString>("expect");
        QTest::newRow("pngsuite") << "pngsuite/png"
                                  << "decode";
        QTest::newRow("libjpeg-turbo") << "libjpeg-turbo-testimages/testimages"
                                       << "either";
        QTest::newRow("libwebp") << "libwebp-test-data"
                                 << "decode";
        QTest::newRow("fuzz png") << "go-fuzz-corpus/png/corpus"
                                  << "either";
        QTest::newRow("fuzz jpeg") << "go-fuzz-corpus/jpeg/corpus"
                                   << "either";
        QTest::newRow("fuzz webp") << "go-fuzz-corpus/webp/corpus"
                                   << "either";
    }
    void image_corpora() {
        QFETCH(QString, dir);
        QFETCH(QString, expect);
        int files = 0, decoded = 0;
        QDirIterator it(TESTDATA + "/" + dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = it.fileName();
            const bool image_file =
                name.endsWith(".png") || name.endsWith(".jpg") || name.endsWith(".webp");
            // Sets that must decode may hold other files, such as notes, which are passed over. In
            // the "either" sets each file is tried whatever its name.
            if (expect != "either" && !image_file) continue;
            ++files;
            const bool ok = !bytes_tex(read_all(path)).isNull();
            decoded += ok;
            if (dir.startsWith("pngsuite")) {
                // The equality works both ways: a good file must decode and an "x" file must be
                // refused.
                QVERIFY2(ok == !name.startsWith('x'), qPrintable(name));
            } else if (expect == "decode" ||
                       (dir.startsWith("libjpeg") && name.startsWith("test"))) {
                // Reached for the sets that must decode, and also for the "test" files of
                // libjpeg-turbo, which must decode although the rest of that set may go either
                // way.
                QVERIFY2(ok, qPrintable(name));
            }
        }
        // A missing corpus folder gives the iterator nothing to visit, and the loop above would
        // pass without having tried a file.
        QVERIFY2(files > 0, qPrintable(dir));
        qInfo("%s: %d of %d decoded", qPrintable(dir), decoded, files);
    }

    void site_file_is_shown_and_cached() {
        const QByteArray png = solid(RED);
        put_file("/img/a.png", png);
        Picture pic(&app->window);
        await_sync(rimg(&pic, "/img/a.png"));
        QCOMPARE(centre_of(pic.image()), RED);
        // The disk cache keeps the bytes as they were served, not a picture encoded anew.
        QCOMPARE(read_all(disk("/img/a.png")), png);
        QCOMPARE(hits("/img/a.png"), 1);

        // The memory cache answers at once, for the absolute form too.
        Picture again(&app->window);
        // The first load used the site path and this one the full address. Both lead to the same
        // entry, and the task is finished on return, before the event loop has run.
        auto task = rimg(&again, full("/img/a.png"));
        QVERIFY(task.isReady());
        QCOMPARE(centre_of(again.image()), RED);
        QCOMPARE(hits("/img/a.png"), 1);
    }

    void disk_cache_after_restart_makes_no_request() {
        put_file("/img/avatar.png", solid(BLUE));
        {
            // The block ends this picture before restart_app() deletes the window that is its
            // parent. Otherwise the window would delete a child that lives on the stack.
            Picture first(&app->window);
            await_sync(rimg(&first, "/img/avatar.png"));
            QCOMPARE(hits("/img/avatar.png"), 1);
        }
        // With the file gone from the site, the picture can come only from the disk cache.
        QFile::remove(www("/img/avatar.png"));

        restart_app(clock);
        Picture second(&app->window);
        // Decoded off the interface thread, which goes on meanwhile.
        auto task = rimg(&second, "/img/avatar.png");
        QVERIFY(!task.isReady());
        await_sync(std::move(task));
        QCOMPARE(centre_of(second.image()), BLUE);
        QCOMPARE(hits("/img/avatar.png"), 1);
    }

    void undecodable_disk_file_is_fetched_again() {
        QFile f(disk("/img/b.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // It begins as a PNG does, so the fault shows only when the file is decoded.
        f.write("\x89PNG but not really an image");
        f.close();
        put_file("/img/b.png", solid(BLUE));
        Picture pic(&app->window);
        await_sync(rimg(&pic, "/img/b.png"));
        QCOMPARE(centre_of(pic.image()), BLUE);
        QCOMPARE(hits("/img/b.png"), 1);
        // The download has replaced the bad file, so the next run finds a good one.
        QCOMPARE(read_all(disk("/img/b.png")), solid(BLUE));
    }

    void only_200_with_an_image_is_cached_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonObject>("extra");
        const QByteArray png = solid(BLUE);
        QTest::newRow("304") << 304 << QByteArray()
                             << QJsonObject{{"headers", QJsonObject{{"ETag", "\"1\""}}}};
        // The range covers the whole picture and the body would decode. The status alone keeps it
        // out.
        QTest::newRow("206 with an image")
            << 206 << png
            << QJsonObject{
                   {"headers",
                    QJsonObject{{"Content-Range",
                                 QString("bytes 0-%1/%2").arg(png.size() - 1).arg(png.size())}}}};
        QTest::newRow("gif") << 200 << GIF
                             << QJsonObject{
                                    {"headers", QJsonObject{{"Content-Type", "image/gif"}}}};
        QTest::newRow("undecodable")
            << 200 << QByteArray("\x89PNG\r\n\x1a\n broken bits") << QJsonObject{};
        QTest::newRow("404") << 404 << png << QJsonObject{};
        QTest::newRow("500 with an image") << 500 << png << QJsonObject{};
        // The body is itself a good picture and the target exists, so the row fails if either is
        // used. The zero requests for ok.png show that the redirect was not followed.
        QTest::newRow("redirect") << 302 << png
                                  << QJsonObject{
                                         {"headers", QJsonObject{{"Location", "/img/ok.png"}}}};
        // One byte over the cap, and the answer says its length beforehand.
        QTest::newRow("over 20 MiB, announced")
            << 200 << png << QJsonObject{{"size", 20 * 1024 * 1024 + 1}};
        // A chunked answer does not tell its length, so the cap has to hold while the bytes come
        // in.
        QTest::newRow("over 20 MiB, chunked")
            << 200 << png << QJsonObject{{"size", 21 * 1024 * 1024}, {"chunked", true}};
    }
    void only_200_with_an_image_is_cached() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QJsonObject, extra);
        put_file("/img/ok.png", solid(BLUE));
        QVERIFY(blob("/img/x.png", body, status, extra));
        Picture pic(&app->window);
        // Something is already shown, so the test can tell "left as it was" from "emptied".
        pic.set_image(bytes_tex(solid(RED)));
        await_sync(rimg(&pic, "/img/x.png"), 60000);
        QCOMPARE(centre_of(pic.image()), RED);
        QVERIFY(!QFile::exists(disk("/img/x.png")));
        QCOMPARE(hits("/img/ok.png"), 0);
        // Nothing was remembered: the next request goes out again.
        auto again = rimg(&pic, "/img/x.png");
        QVERIFY(!again.isReady());
        await_sync(std::move(again), 60000);
        // Two loads, two requests: the failure itself is not remembered either, so an address that
        // answers badly once can still work later.
        QCOMPARE(hits("/img/x.png"), 2);
    }

    // A picture that takes more than a picture may (20 000 scans) is refused:
    // the widget keeps what it showed in the broken-picture state, nothing is
    // written to the disk cache, and a file already there is removed and the
    // picture asked for again. A later picture ends the state.
    void a_refused_picture_is_broken_and_never_cached_data() {
        QTest::addColumn<bool>("on_disk");
        QTest::newRow("downloaded") << false;
        QTest::newRow("in the disk cache, no longer served") << true;
    }
    void a_refused_picture_is_broken_and_never_cached() {
        QFETCH(bool, on_disk);
        const QByteArray slow = zarnel::test::many_scan_jpeg(4096, 20000);
        // An empty array would be refused as well, for another reason, and the test would prove
        // nothing.
        QVERIFY(!slow.isEmpty());
        if (on_disk) {
            QFile f(disk("/img/slow.jpg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(slow);
        } else {
            put_file("/img/slow.jpg", slow);
        }
        Picture pic(&app->window);
        pic.set_image(bytes_tex(solid(RED)));
        await_sync(rimg(&pic, "/img/slow.jpg"), 60000);
        QVERIFY(pic.property("broken").toBool());
        QCOMPARE(centre_of(pic.image()), RED);
        QVERIFY(!QFile::exists(disk("/img/slow.jpg")));
        // One request in both rows: the plain download in the first, and in the second the fresh
        // try after the file on disk was refused.
        QCOMPARE(hits("/img/slow.jpg"), 1);
        put_file("/img/fine.png", solid(BLUE));
        await_sync(rimg(&pic, "/img/fine.png"));
        QVERIFY(!pic.property("broken").toBool());
        QCOMPARE(centre_of(pic.image()), BLUE);
    }

    // Every place that shows one address shares one GET, whatever size each
    // shows it at.
    void every_place_shares_one_fetch() {
        // The answer is held back for 300 ms, so the second and third requests are made while the
        // first is still under way.
        QVERIFY(blob("/img/shared.png", solid(BLUE, "PNG", QSize(300, 300)), 200, {{"ms", 300}}));
        Picture small(&app->window), large(&app->window), own(&app->window);
        small.resize(40, 40);
        large.resize(80, 80);
        auto a = rimg(&small, "/img/shared.png");
        auto b = rimg(&large, "/img/shared.png");
        auto c = rimg(&own, "/img/shared.png");
        await_sync(std::move(a));
        await_sync(std::move(b));
        await_sync(std::move(c));
        QCOMPARE(hits("/img/shared.png"), 1);
        for (Picture* p : {&small, &large, &own})
            QCOMPARE(centre_of(p->image()), BLUE);
    }

    // A picture is held at the size it is shown at: at most the device pixels
    // of its box, never more than its own.
    void pictures_are_held_at_their_shown_size_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QSize>("held");
        QTest::newRow("512 x 512 in 80 x 80")
            << QSize(512, 512) << QSize(80, 80) << false << QSize(80, 80);
        // The sides allow 300/1200 = 0.25 and 300/480 = 0.625. Containing takes the smaller,
        // giving 300 x 120; covering, in the next row, takes the larger, giving 750 x 300, of
        // which part lies outside the box.
        QTest::newRow("1200 x 480 contained in 300 x 300")
            << QSize(1200, 480) << QSize(300, 300) << false << QSize(300, 120);
        QTest::newRow("1200 x 480 covering 300 x 300")
            << QSize(1200, 480) << QSize(300, 300) << true << QSize(750, 300);
        // Filling the box would need a scale of 1.6, but a picture is not enlarged in memory.
        QTest::newRow("50 x 50 in 80 x 80: its own")
            << QSize(50, 50) << QSize(80, 80) << false << QSize(50, 50);
        QTest::newRow("jpeg 4096 x 4096 in 100 x 100")
            << QSize(4096, 4096) << QSize(100, 100) << false << QSize(100, 100);
    }
    void pictures_are_held_at_their_shown_size() {
        QFETCH(QSize, source);
        QFETCH(QSize, box);
        QFETCH(bool, cover);
        QFETCH(QSize, held);
        const char* format = source.width() > 2000 ? "JPEG" : "PNG";
        const QString path = QStringLiteral("/img/held_%1x%2.%3")
                                 .arg(source.width())
                                 .arg(source.height())
                                 .arg(QLatin1String(format));
        put_file(path, solid(RED, format, source));
        Picture pic(&app->window, cover ? Picture::Fit::Cover : Picture::Fit::Contain);
        // Sized before the request, because the box decides how large the picture is held.
        pic.resize(box);
        await_sync(rimg(&pic, path));
        QCOMPARE(pic.image().size(), held);
        // JPEG keeps colours only near enough.
        const QColor c = centre_of(pic.image());
        QVERIFY(std::abs(c.red() - RED.red()) + std::abs(c.green() - RED.green()) +
                    std::abs(c.blue() - RED.blue()) <=
                12);
    }

    // The memory cache holds what fits its bytes, the latest first: 24
    // pictures of 1024 x 1024 (4 MiB each decoded) are four times what it
    // may hold. Those let go are shown from the disk cache again.
    void the_memory_cache_is_bounded_by_its_bytes() {
        const int n = 24;
        const auto path = [](int i) { return QStringLiteral("/img/many_%1.png").arg(i); };
        // Each picture has a red of its own, from 0 to 230, so the black one checked at the end
        // can only be number 0.
        for (int i = 0; i < n; ++i)
            put_file(path(i), solid(QColor(i * 10, 0, 0), "PNG", QSize(1024, 1024)));
        QVERIFY(reset_peak());
        const qint64 before_kib = peak_kib();
        {
            Picture pic(&app->window);
            for (int i = 0; i < n; ++i)
                await_sync(rimg(&pic, path(i)));
        }
        qInfo("24 pictures of 4 MiB: peak memory +%lld MiB", (peak_kib() - before_kib) / 1024);
        Picture again(&app->window);
        // The last picture loaded is still in memory and is there at once. This is asked first,
        // before loading number 0 again can push anything out.
        QVERIFY(rimg(&again, path(n - 1)).isReady());
        auto first = rimg(&again, path(0));
        QVERIFY(!first.isReady());
        await_sync(std::move(first));
        QCOMPARE(centre_of(again.image()), QColor(0, 0, 0));
        // Still the one request from the first round: number 0 came back from the disk.
        QCOMPARE(hits(path(0)), 1);
    }

    void padded_image_under_the_cap_is_cached() {
        // The server pads the small picture up to 19 MiB. The cap is about the bytes received, and
        // bytes after the picture's end do not stop it from being decoded.
        QVERIFY(blob("/img/big.png", solid(BLUE), 200, {{"size", 19 * 1024 * 1024}}));
        Picture pic(&app->window);
        await_sync(rimg(&pic, "/img/big.png"), 60000);
        QCOMPARE(centre_of(pic.image()), BLUE);
        // The padding is kept as well, since the file is stored as it came.
        QCOMPARE(QFileInfo(disk("/img/big.png")).size(), 19 * 1024 * 1024);
    }

    void page_left_during_download_still_fills_the_caches() {
        QVERIFY(blob("/img/slow.png", solid(BLUE), 200, {{"ms", 300}}));
        auto* pic = new Picture(&app->window);
        auto task = rimg(pic, "/img/slow.png");
        QVERIFY(!task.isReady());
        // Deleted while the answer is still on its way, as when a page is left. The task goes on
        // and must no longer touch the widget.
        delete pic;
        await_sync(std::move(task));
        QVERIFY(QFile::exists(disk("/img/slow.png")));
        Picture again(&app->window);
        QVERIFY(rimg(&again, "/img/slow.png").isReady());
        QCOMPARE(centre_of(again.image()), BLUE);
        QCOMPARE(hits("/img/slow.png"), 1);
    }

    void time_out_after_20_seconds() {
        restart_app(manual);
        QVERIFY(blob("/img/late.png", solid(BLUE), 200, {{"ms", 4000}}));
        Picture pic(&app->window);
        bool done = false;
        // Turns the end of the task into a flag the test can look at without waiting. The task is
        // passed by value so that the coroutine owns it, and `done` has to outlive `w`.
        auto wrap = [](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
            co_await std::move(t);
            flag = true;
        };
        auto w = wrap(rimg(&pic, "/img/late.png"), done);
        // Real time for the request to get going. The server holds the answer back for 4 real
        // seconds, longer than all the waits here together (200 + 200 + 2000 ms), so the end seen
        // below is the time-out and not the answer.
        QTest::qWait(200);
        // One millisecond short of the limit nothing may have ended. The last one, below, has to
        // end it.
        manual.advance(IMAGE_TIMEOUT_MS - 1);
        QTest::qWait(200);
        QVERIFY(!done);
        manual.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        QVERIFY(pic.image().isNull());
        QVERIFY(!QFile::exists(disk("/img/late.png")));
    }

    void newest_request_of_a_widget_wins() {
        QVERIFY(blob("/img/old.png", solid(RED), 200, {{"ms", 400}}));
        put_file("/img/new.png", solid(BLUE));
        Picture pic(&app->window);
        // Asked for first but answered last: by the time it arrives the widget already shows the
        // newer picture and must keep it.
        auto old_task = rimg(&pic, "/img/old.png");
        await_sync(rimg(&pic, "/img/new.png"));
        await_sync(std::move(old_task));
        QCOMPARE(centre_of(pic.image()), BLUE);
        // Remembered all the same: another widget shows it at once.
        Picture other(&app->window);
        QVERIFY(rimg(&other, "/img/old.png").isReady());
        QCOMPARE(centre_of(other.image()), RED);
    }

    void nothing_to_load() {
        Picture pic(&app->window);
        QVERIFY(rimg(&pic, QString()).isReady());
        QVERIFY(rimg(nullptr, "/img/a.png").isReady());
        // A window whose kit has no image store.
        QWidget bare_window;
        // Given a clock and no store, unlike the kit in Images, so there is nothing to load with.
        Kit bare({clock}, &bare_window);
        Picture orphan(&bare_window);
        QVERIFY(rimg(&orphan, "/img/a.png").isReady());
        // A request sent by mistake gets time to reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(hits("/img/a.png"), 0);
        QVERIFY(pic.image().isNull());
        QVERIFY(orphan.image().isNull());
    }

    // Builders often make a picture before placing it: it loads once it is
    // shown in its window, and not before.
    void picture_outside_a_window_loads_when_first_shown() {
        put_file("/img/later.png", solid(BLUE));
        auto* box = new QWidget;
        auto* pic = new Picture(box);
        // The task is over at once although nothing has been loaded. The address waits with the
        // picture until it is shown, so a caller cannot take the end of the task for the picture's
        // arrival.
        QVERIFY(rimg(pic, "/img/later.png").isReady());
        QTest::qWait(50);
        QCOMPARE(hits("/img/later.png"), 0);
        // Setting a parent leaves a widget hidden, so show() has to follow before the picture
        // counts as shown.
        box->setParent(&app->window);
        box->show();
        QTRY_COMPARE(centre_of(pic->image()), BLUE);
        QCOMPARE(hits("/img/later.png"), 1);
        delete box;
    }

    void avatar_with_a_letter() {
        std::unique_ptr<Panel> box(avatar_box(92, 46, QString(), "M", 40, Y, DK));
        QCOMPARE(box->size(), QSize(92, 92));
        QCOMPARE(box->box().radius, 46);
        QCOMPARE(box->box().bg, Y);
        auto* letter = box->findChild<QLabel*>("avatar_letter");
        QVERIFY(letter);
        QCOMPARE(letter->text(), QStringLiteral("M"));
        // Plain text, so a name that begins with a character such as "<" is not read as markup.
        QCOMPARE(letter->textFormat(), Qt::PlainText);
        QVERIFY(letter->font().bold() || letter->font().weight() >= 600);
        QCOMPARE(letter->palette().color(QPalette::WindowText), DK);
        QVERIFY(!box->findChild<Picture*>());
    }

    // A picture covering a box of a far other shape scales only the part
    // that shows, so its memory is the box's, not the picture's blown up to
    // cover it; the part that shows is the picture's middle.
    void cover_scales_only_what_shows_data() {
        QTest::addColumn<QSize>("box");
        QTest::newRow("a wide strip") << QSize(8000, 40);
        QTest::newRow("a tall strip") << QSize(40, 8000);
        QTest::newRow("near the picture's shape") << QSize(300, 200);
    }
    void cover_scales_only_what_shows() {
        QFETCH(QSize, box);
        // Red, with a blue cross through the middle.
        QImage src(600, 600, QImage::Format_RGB32);
        src.fill(RED);
        for (int i = 0; i < 600; ++i)
            for (int d = 280; d < 320; ++d) {
                src.setPixelColor(i, d, BLUE);
                src.setPixelColor(d, i, BLUE);
            }
        Picture pic(nullptr, Picture::Fit::Cover);
        pic.set_image(src);
        const auto [shot, grown_kib] = drawn(pic, box);
        // For the 8000 x 40 strip this is 1250 KiB, so the limit is 4 x 1250 + 4096 = 9096 KiB.
        // Scaling the whole picture to cover it would take 8000 x 8000 pixels, or 250,000 KiB.
        const qint64 box_kib = qint64(box.width()) * box.height() * 4 / 1024;
        QVERIFY2(grown_kib < 4 * box_kib + 4096, qPrintable(QString::number(grown_kib)));
        // Each drawn pixel shows the picture's pixel that covering maps it to
        // (away from the bars' edges, which smooth scaling blends).
        const double scale = std::max(box.width(), box.height()) / 600.0;
        // Goes back from a drawn pixel to the source: adds the part cut off in front, then undoes
        // the scale. In the 8000 x 40 strip row 0 maps to (0 + 3980) / 13.33 = 298.5 and row 39 to
        // 301.4. Both lie in the blue bar, so a strip taken from the picture's top instead of its
        // middle would come out red.
        const auto source = [&](int at, int side) {
            return (at + (600 * scale - side) / 2) / scale;
        };
        const auto in_bar = [](double s) { return s >= 280 && s < 320; };
        const auto near_edge = [](double s) {
            return std::abs(s - 280) < 3 || std::abs(s - 320) < 3;
        };
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7) {
                const double sx = source(x, box.width()), sy = source(y, box.height());
                if (near_edge(sx) || near_edge(sy)) continue;
                const QColor want = in_bar(sx) || in_bar(sy) ? BLUE : RED;
                if (shot.pixelColor(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(shot.pixelColor(x, y).name())));
            }
    }

    // A picture stretched past any screen (a layout fault) is left blank
    // instead of being rendered into an image of gigabytes.
    void a_picture_larger_than_any_screen_stays_blank() {
        Picture pic(nullptr, Picture::Fit::Contain);
        pic.set_image(QImage::fromData(solid(RED)));
        // At 4 bytes a pixel an image of this size would take about 549 MiB, far over the 64 MiB
        // allowed below.
        const auto [shot, grown_kib] = drawn(pic, QSize(12000, 12000));
        QVERIFY2(grown_kib < 64 * 1024, qPrintable(QString::number(grown_kib)));
        // The target was filled transparent, so alpha 0 means that nothing was painted here.
        QCOMPARE(shot.pixelColor(10, 10).alpha(), 0);
    }

    void avatar_with_a_picture_covers_and_is_clipped() {
        // A wide picture: red left third, blue middle, red right third.
        QImage wide(300, 100, QImage::Format_RGB32);
        wide.fill(RED);
        for (int y = 0; y < 100; ++y)
            for (int x = 100; x < 200; ++x)
                wide.setPixelColor(x, y, BLUE);
        put_file("/img/face.png", encoded(wide, "PNG"));
        std::unique_ptr<Panel> box(avatar_box(120, 60, "/img/face.png", "M", 40, FILL, DK));
        // The picture takes the letter's place: with an address given, no letter is made even
        // though "M" was passed.
        QVERIFY(!box->findChild<QLabel*>("avatar_letter"));
        auto* pic = box->findChild<Picture*>("avatar_pic");
        QVERIFY(pic);
        box->setParent(&app->window);
        box->show();
        QTRY_VERIFY(!pic->image().isNull());
        box->resize(120, 120);
        box->show();
        QImage shot(pic->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        pic->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // Covering 120 x 120 scales the 300 x 100 picture by 1.2 to 360 x 120 and cuts 120 off
        // each side. What stays is source columns 100 to 199, just the blue third, so red at any
        // of these points would mean the crop is off centre.
        QCOMPARE(shot.pixelColor(60, 60), BLUE);
        // Covering crops the sides away: the middle third fills the box.
        QCOMPARE(shot.pixelColor(60, 2), BLUE);
        QCOMPARE(shot.pixelColor(2, 60), BLUE);
        // Clipped to the circle: the corner shows nothing of the picture.
        QCOMPARE(shot.pixelColor(2, 2).alpha(), 0);
    }

    void blob_control_refuses_malformed_requests_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("fine") << QJsonObject{{"path", "/x.png"}, {"body_b64", "aGk="}} << true;
        // The body may be left out, the path may not.
        QTest::newRow("no body") << QJsonObject{{"path", "/x.png"}} << true;
        QTest::newRow("no path") << QJsonObject{{"body_b64", "aGk="}} << false;
        QTest::newRow("relative path") << QJsonObject{{"path", "x.png"}} << false;
        // Paths under /api and /control are refused, so a staged answer cannot take the place of
        // the server's own.
        QTest::newRow("api path") << QJsonObject{{"path", "/api/x"}} << false;
        QTest::newRow("control path") << QJsonObject{{"path", "/control/log"}} << false;
        // "aGk=" is the strict form of "hi". Without its padding it is refused rather than decoded
        // leniently, so a slip in a test shows up here and not as wrong bytes later.
        QTest::newRow("base64 without padding")
            << QJsonObject{{"path", "/x.png"}, {"body_b64", "aGk"}} << false;
        QTest::newRow("base64 with a space")
            << QJsonObject{{"path", "/x.png"}, {"body_b64", "aG k="}} << false;
        QTest::newRow("base64 padding inside")
            << QJsonObject{{"path", "/x.png"}, {"body_b64", "aG==aGk="}} << false;
    }
    void blob_control_refuses_malformed_requests() {
        QFETCH(QJsonObject, body);
        QFETCH(bool, ok);
        QCOMPARE(server.control("/control/blob", body).value("ok").toBool(), ok);
    }

    void blob_answers_exactly_and_counts_down() {
        // The length is given because the first byte is zero, where a plain C string would end.
        // The other bytes include two that are not valid UTF-8, so any handling as text would
        // change them.
        const QByteArray bytes("\x00\x01\xFEhi\xFF", 6);
        // A count of 1 makes the answer good for one request. The second finds nothing staged and
        // gets a 404.
        QVERIFY(blob("/b.bin", bytes, 201, {{"count", 1}, {"headers", QJsonObject{{"X-T", "7"}}}}));
        // Asked with a plain HTTPS client instead of the app's loader, so the status, headers and
        // bytes are seen as the server sent them. The server's own CA file lets its certificate be
        // verified.
        httplib::SSLClient client("127.0.0.1", server.port());
        client.set_ca_cert_path(server.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        const auto first = client.Get("/b.bin");
        QVERIFY(first);
        QCOMPARE(first->status, 201);
        QCOMPARE(QByteArray::fromStdString(first->body), bytes);
        QCOMPARE(first->get_header_value("X-T"), std::string("7"));
        QCOMPARE(first->get_header_value("Content-Type"), std::string("application/octet-stream"));
        const auto second = client.Get("/b.bin");
        QVERIFY(second);
        QCOMPARE(second->status, 404);
    }

    void site_paths_stay_inside_www_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << "/img/in.png" << 200;
        QTest::newRow("dot dot") << "/img/../ca.key" << 404;
        QTest::newRow("encoded dot dot") << "/img/%2e%2e/ca.key" << 404;
        QTest::newRow("state file") << "/../db.sqlite" << 404;
        // The file exists, so the 404 shows that the doubled slash is not quietly folded into one.
        QTest::newRow("double slash") << "/img//in.png" << 404;
        QTest::newRow("directory") << "/img" << 404;
        QTest::newRow("missing") << "/img/none.png" << 404;
    }
    void site_paths_stay_inside_www() {
        QFETCH(QString, path);
        QFETCH(int, status);
        // Written in each row, so the folder and the file exist where a 404 is expected for "/img"
        // and "/img//in.png".
        put_file("/img/in.png", solid(RED));
        httplib::SSLClient client("127.0.0.1", server.port());
        client.set_ca_cert_path(server.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        const auto res = client.Get(path.toStdString());
        QVERIFY(res);
        QCOMPARE(res->status, status);
        if (status == 200) {
            QCOMPARE(QByteArray::fromStdString(res->body), solid(RED));
            // A site file is sent with the type of its picture, while the staged answer above had
            // the general binary type.
            QCOMPARE(QString::fromStdString(res->get_header_value("Content-Type")),
                     QStringLiteral("image/png"));
        }
    }
};

// Makes a QApplication, which the widgets in these tests need, and runs the slots. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestImages)
#include "test_ui_images.moc"
