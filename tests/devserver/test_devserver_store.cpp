// The server's storage and certificates, in-process.
#include "accounts.h"
#include "certs.h"
#include "db.h"
#include "png.h"
#include "server.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

using namespace zarnel::devserver;

namespace {

constexpr std::int64_t kDay = 24 * 3600;
// Noon UTC of the day that holds 1'800'000'000. The remainder by kDay is 28'800, so midnight is
// 1'799'971'200 and noon 1'800'014'400. Tests get midnight back by subtracting half a day.
constexpr std::int64_t kNoon = 1'800'000'000 - 1'800'000'000 % kDay + kDay / 2;

using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Null when the file can't be opened or holds no readable PEM certificate, so callers check the
// pointer before using it. The caller owns the result.
CertPtr read_cert(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return CertPtr(nullptr, X509_free);
    CertPtr cert(PEM_read_X509(file, nullptr, nullptr, nullptr), X509_free);
    std::fclose(file);
    return cert;
}

AccountRequest account(const char* email, const char* password) {
    AccountRequest request;
    request.email = email;
    request.password = password;
    return request;
}

// Gives -1 when stat fails, which equals no real mode, so a missing file fails a comparison. The
// mask drops the file type bits.
int file_mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray file_bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Verifies `cert` against `ca` alone, for TLS server use, at the current time.
bool chains_to(X509* cert, X509* ca) {
    // The store takes its own reference to the CA, so the caller keeps ownership. It is declared
    // before the context that uses it and is therefore freed after it.
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  X509_STORE_free);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                        X509_STORE_CTX_free);
    X509_STORE_add_cert(store.get(), ca);
    // The null argument means no intermediate certificates: `cert` has to be signed by `ca`
    // directly.
    X509_STORE_CTX_init(ctx.get(), store.get(), cert, nullptr);
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
    // 1 alone means verified; failures give 0 or a negative value, which a plain conversion to
    // bool would take for success.
    return X509_verify_cert(ctx.get()) == 1;
}

// Every folder and file under `root`, by its path relative to `root` ("." for the root), with
// its permission bits.
QMap<QString, int> modes_under(const std::filesystem::path& root) {
    // The root is added by hand because the iterator yields just what lies below it.
    QMap<QString, int> modes{{QStringLiteral("."), file_mode(root.string())}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        modes.insert(QString::fromStdString(entry.path().lexically_relative(root).string()),
                     file_mode(entry.path().string()));
    return modes;
}

// The root is changed separately for the same reason as in modes_under. folder_mode must keep the
// owner's read and search bits, or the walk could not enter the folders it has just changed. The
// parameter file_mode hides the function of that name here.
void set_mode_everywhere(const std::filesystem::path& root, int folder_mode, int file_mode) {
    chmod(root.c_str(), mode_t(folder_mode));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        chmod(entry.path().c_str(), mode_t(entry.is_directory() ? folder_mode : file_mode));
}

// The common umask, under which files are created readable by everyone, for one scope.
struct PermissiveUmask {
    // umask returns the mask it replaces, which the destructor puts back. With 022, a file created
    // with 0666 ends up 0644 and a folder created with 0777 ends up 0755. The mask belongs to the
    // whole process, not to one thread.
    PermissiveUmask() : saved(umask(022)) {}
    ~PermissiveUmask() { umask(saved); }
    mode_t saved;
};

// Demo mode is what gives the state folder pictures such as demo_banner1.png, so the permission
// test covers files below www too.
Options demo_options(const std::filesystem::path& state) {
    Options options;
    options.state_dir = state.string();
    options.demo = true;
    return options;
}

} // namespace

// The storage tests share one database and one member, made in initTestCase, and QtTest runs them
// in the order they are declared. The stats test expects exact totals, so no test before it may
// credit this member. The certificate and permission tests use temporary folders of their own.
class TestDevserverStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed before the folder holding its file is removed.
    Db db_;
    std::int64_t member_ = 0;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        std::string error;
        QVERIFY2(db_.open((dir_.path() + "/db.sqlite").toStdString(), error), error.c_str());
        const auto created = create_account(db_, account("store@zarnel.test", "Store1234"), kNoon);
        // The id is empty when the account is refused, and the reason is then in error.
        QVERIFY2(created.id, created.error.c_str());
        member_ = *created.id;
    }

    // Orders are the day's "task" entries; profit counts only the earning part of each entry.
    void stats_count_only_the_current_utc_day() {
        const std::int64_t midnight = kNoon - kDay / 2;
        // An entry has the amount, type, earning part, time and a text. This one falls exactly on
        // midnight and must count, so the lower bound is inclusive.
        QVERIFY(
            db_.ledger.credit(member_, {to_micros(10.5), "task", to_micros(0.5), midnight, ""}));
        QVERIFY(db_.ledger.credit(member_, {to_micros(20.25), "task", to_micros(0.75), kNoon, ""}));
        QVERIFY(db_.ledger.credit(member_, {to_micros(1.1), "ref", to_micros(1.1), kNoon, ""}));
        QVERIFY(db_.ledger.credit(member_, {to_micros(-5), "sell", 0, kNoon, ""}));
        // One second before midnight belongs to the day before: it is left out of today's orders
        // and profit but still raises the balance.
        QVERIFY(
            db_.ledger.credit(member_, {to_micros(99), "task", to_micros(9), midnight - 1, ""}));
        const DayStats today = db_.ledger.stats_since(member_, midnight);
        // The two orders are the "task" entries at midnight and at noon. Profit is 0.5 + 0.75 +
        // 1.1 = 2.35, as the "ref" entry earns without being an order and the "sell" entry earns
        // 0.
        QCOMPARE(today.orders, std::int64_t{2});
        QCOMPARE(from_micros(today.profit), 2.35);
        QCOMPARE(from_micros(db_.members.by_id(member_)->balance), 10.5 + 20.25 + 1.1 - 5 + 99);
    }

    void credit_to_a_missing_member_changes_nothing() {
        const auto before = db_.ledger.entries(member_).size();
        // No member has this id, so the credit must report failure and not leave a ledger row
        // behind.
        QVERIFY(!db_.ledger.credit(999999, {to_micros(1), "adjust", 0, kNoon, ""}));
        QCOMPARE(db_.ledger.entries(member_).size(), before);
    }

    void sessions_end_at_their_expiry() {
        QVERIFY(db_.sessions.open(member_, "h-expiring", "phone", kNoon, kNoon + 100));
        // The expiry second itself is already too late: a session ending at +100 is found at +99
        // and gone at +100.
        QCOMPARE(db_.sessions.member_of("h-expiring", kNoon + 99),
                 std::optional<std::int64_t>(member_));
        QCOMPARE(db_.sessions.member_of("h-expiring", kNoon + 100), std::nullopt);
        // Expired rows are removed, so turning the clock back does not revive them.
        QCOMPARE(db_.sessions.member_of("h-expiring", kNoon), std::nullopt);
    }

    void deleting_sessions() {
        QVERIFY(db_.sessions.open(member_, "h-a", "a", kNoon, kNoon + kDay));
        QVERIFY(db_.sessions.open(member_, "h-b", "b", kNoon, kNoon + kDay));
        // Ending one session by its hash must leave the member's other session open; end_all then
        // clears what is left.
        QVERIFY(db_.sessions.end("h-a"));
        QCOMPARE(db_.sessions.member_of("h-a", kNoon), std::nullopt);
        QCOMPARE(db_.sessions.member_of("h-b", kNoon), std::optional<std::int64_t>(member_));
        QVERIFY(db_.sessions.end_all(member_));
        QCOMPARE(db_.sessions.count(member_), std::int64_t{0});
    }

    void push_tokens_are_a_set_per_member() {
        QVERIFY(db_.notices.add_push_token(member_, "tok-1", kNoon));
        // Adding a known token again succeeds but stores nothing new, so a device may report its
        // token repeatedly.
        QVERIFY(db_.notices.add_push_token(member_, "tok-1", kNoon));
        QVERIFY(db_.notices.add_push_token(member_, "tok-2", kNoon));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(db_.notices.push_tokens(member_), (std::vector<std::string>{"tok-1", "tok-2"}));
        QVERIFY(db_.notices.remove_push_token(member_, "tok-1"));
        QCOMPARE(db_.notices.push_tokens(member_), (std::vector<std::string>{"tok-2"}));
    }

    void emails_are_unique_ignoring_case() {
        // Lookup and creation must both ignore case. If creation alone did not, the second account
        // would be a duplicate of the first.
        QVERIFY(db_.members.by_email("STORE@zarnel.test"));
        const auto again = create_account(db_, account("Store@Zarnel.test", "Other1234"), kNoon);
        QVERIFY(!again.id);
    }

    void certificates_are_created_once_and_reused() {
        QTemporaryDir state;
        const auto first = ensure_certificates(state.path().toStdString());
        QVERIFY2(first.ok, first.error.c_str());
        QCOMPARE(file_mode(first.paths.ca_key), 0600);
        QCOMPARE(file_mode(first.paths.server_key), 0600);
        const QByteArray ca = file_bytes(first.paths.ca_cert);
        const QByteArray server = file_bytes(first.paths.server_cert);
        const auto second = ensure_certificates(state.path().toStdString());
        QVERIFY(second.ok);
        // Compared byte for byte, as a certificate issued anew would differ in its contents even
        // with the same names in it.
        QCOMPARE(file_bytes(second.paths.ca_cert), ca);
        QCOMPARE(file_bytes(second.paths.server_cert), server);
    }

    void a_lost_server_key_gets_a_new_certificate_from_the_same_ca() {
        QTemporaryDir state;
        const auto first = ensure_certificates(state.path().toStdString());
        QVERIFY(first.ok);
        const QByteArray ca = file_bytes(first.paths.ca_cert);
        // The old server certificate stays on disk, but without its key it can't be used, so a new
        // pair is needed. The CA must not change, or clients that already trust it would reject
        // the server.
        QVERIFY(QFile::remove(QString::fromStdString(first.paths.server_key)));
        const auto second = ensure_certificates(state.path().toStdString());
        QVERIFY(second.ok);
        QCOMPARE(file_bytes(second.paths.ca_cert), ca);
        CertPtr cert = read_cert(second.paths.server_cert);
        CertPtr ca_cert = read_cert(second.paths.ca_cert);
        QVERIFY(cert && ca_cert && chains_to(cert.get(), ca_cert.get()));
    }

    // Secrets live in the state folder: it and everything in it are the user's alone, also a
    // folder from before this was so.
    void state_files_are_the_users_alone_data() {
        QTest::addColumn<bool>("left_open_before");
        QTest::newRow("a new folder") << false;
        QTest::newRow("an old folder open to all") << true;
    }
    void state_files_are_the_users_alone() {
        QFETCH(bool, left_open_before);
        // Set before any server starts and kept to the end of the test. Under a strict umask the
        // files would come out private whatever the server did.
        const PermissiveUmask permissive;
        QTemporaryDir parent;
        // A folder that doesn't exist yet, for the server to create. QTemporaryDir makes its own
        // folder private, so using that directly would prove nothing about the root.
        const std::filesystem::path state = parent.path().toStdString() + "/state";
        std::string error;
        if (left_open_before) {
            // The temporary Server is destroyed at the end of this check, so it has stopped before
            // the folder is changed.
            QVERIFY2(Server(demo_options(state)).start(error), error.c_str());
            // A nested folder and file that the server did not create itself, so tightening just
            // its own known files would not be enough.
            std::filesystem::create_directories(state / "www" / "old");
            QFile(QString::fromStdString((state / "www" / "old" / "a.png").string()))
                .open(QIODevice::WriteOnly);
            set_mode_everywhere(state, 0755, 0644);
        }
        // Has to stay alive while the modes are read: SQLite deletes the -wal and -shm files when
        // the last connection closes.
        Server server(demo_options(state));
        QVERIFY2(server.start(error), error.c_str());
        const QMap<QString, int> modes = modes_under(state);
        // Checked by name first, because the loop over the modes below would not notice a file
        // that is missing.
        for (const char* name : {"db.sqlite", "db.sqlite-wal", "db.sqlite-shm", "ca.key", "ca.pem",
                                 "server.key", "server.pem", "www/img/demo_banner1.png"})
            QVERIFY2(modes.contains(name), name);
        for (auto it = modes.begin(); it != modes.end(); ++it) {
            const bool folder = std::filesystem::is_directory(state / it.key().toStdString());
            QVERIFY2(
                it.value() == (folder ? 0700 : 0600),
                qPrintable(QStringLiteral("%1 has mode %2").arg(it.key()).arg(it.value(), 0, 8)));
        }
    }

    void certificate_properties() {
        QTemporaryDir state;
        const auto made = ensure_certificates(state.path().toStdString());
        QVERIFY(made.ok);
        CertPtr ca = read_cert(made.paths.ca_cert);
        CertPtr server = read_cert(made.paths.server_cert);
        QVERIFY(ca && server);
        // OpenSSL gives 1 for a certificate marked as a CA and 0 for one that is not, so the
        // server certificate can't be used to issue others.
        QCOMPARE(X509_check_ca(ca.get()), 1);
        QVERIFY(X509_get_key_usage(ca.get()) & KU_KEY_CERT_SIGN);
        QCOMPARE(X509_check_ca(server.get()), 0);
        QVERIFY(X509_get_extended_key_usage(server.get()) & XKU_SSL_SERVER);
        // A length of 0 lets OpenSSL measure the name itself. The result is 1 for a match and 0
        // for none, as for example.com below.
        QCOMPARE(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
        QCOMPARE(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
        QCOMPARE(X509_check_host(server.get(), "example.com", 0, 0, nullptr), 0);
        QCOMPARE(EVP_PKEY_get_bits(X509_get0_pubkey(server.get())), 256);
        QVERIFY(chains_to(server.get(), ca.get()));
        int days = 0, seconds = 0;
        QVERIFY(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(server.get()),
                               X509_get0_notAfter(server.get())));
        // Five years hold one or two leap days, 1826 or 1827 days, and the range from 1825 to 1830
        // allows for both.
        QVERIFY2(days >= 5 * 365 && days <= 5 * 366, qPrintable(QString::number(days)));
    }

    // The demo's pictures decode, by another decoder, to exactly the pixels they were made of;
    // channels outside 0-255 are clamped.
    void pictures_decode_to_their_pixels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one pixel") << 1 << 1;
        QTest::newRow("three by two") << 3 << 2;
        // Over 64 KiB of rows: more than one deflate block.
        QTest::newRow("a banner") << 400 << 160;
    }
    void pictures_decode_to_their_pixels() {
        QFETCH(int, width);
        QFETCH(int, height);
        // Runs past both ends of the range: red is -20 at x = 0 and 2773 at x = 399. The small
        // pictures reach just the lower end, so clamping at 255 is tested by the banner.
        const auto pixel = [](int x, int y) { return Rgb{x * 7 - 20, y * 5, (x * y) % 300}; };
        const std::string png = png_rgb(width, height, pixel);
        // The length is passed because PNG data contains zero bytes. Data that doesn't decode
        // gives a null image, which the size check below catches before any pixel is read.
        const QImage image =
            QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
        QCOMPARE(image.size(), QSize(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb want = pixel(x, y);
                const QRgb got = image.pixel(x, y);
                // The expected value is clamped here, apart from the encoder: pixel (1, 1) is made
                // as -13, 5, 1 and must come back as 0, 5, 1.
                const Rgb clamped = {std::clamp(want[0], 0, 255), std::clamp(want[1], 0, 255),
                                     std::clamp(want[2], 0, 255)};
                QCOMPARE((Rgb{qRed(got), qGreen(got), qBlue(got)}), clamped);
            }
    }
};

QTEST_GUILESS_MAIN(TestDevserverStore)
#include "test_devserver_store.moc"
