/*
 * Creates, stores and reloads the P-256 keys and X.509 certificates for the development server's
 * TLS. Certificates go through new_certificate(), which fills the common fields, then get their
 * extensions, and are signed last because the signature covers everything before it. Failure
 * travels as an Issued without a certificate, which the public functions turn into a
 * CertificateResult with an error text. ensure_certificates() has to succeed first, since
 * make_bad_certificate() reads the CA back from the paths it returned.
 */
#include "certs.h"

#include "private_files.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zarnel::devserver {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Five times 365 days leaves out leap days, of which five years hold at most two, hence the two
// extra days: 1827 days, or 157,852,800 seconds, which also fits a 32-bit long.
constexpr long kFiveYearsSeconds = 5L * 365 * 24 * 3600 + 2 * 24 * 3600;

// A null `cert` is the sign of failure. The creating functions may return a key without a
// certificate when a later step fails, so callers test `cert`, not `key`.
struct Issued {
    KeyPtr key{nullptr, EVP_PKEY_free};
    CertPtr cert{nullptr, X509_free};
};

// EVP_EC_gen() returns null on failure, which the pointer then holds; callers check it before
// using the key.
KeyPtr new_p256_key() {
    return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

// 120 random bits make a serial of at most 15 bytes, within the 20 that X.509 allows, and keep
// reissued certificates of one CA from sharing a serial. The number is written into the
// certificate's own serial field, so there is nothing more to free.
bool random_serial(X509* cert) {
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_new(), BN_free);
    if (!bn || BN_rand(bn.get(), 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) return false;
    return BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)) != nullptr;
}

// The name belongs to the certificate and is edited in place, so it must not be freed. The -1
// length takes the text up to its terminating zero, and the -1 position appends the entry.
bool set_common_name(X509* cert, const char* common_name) {
    X509_NAME* name = X509_get_subject_name(cert);
    return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>("Zarnel development"),
                                      -1, -1, 0) == 1 &&
           X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                      0) == 1;
}

// The context gives OpenSSL the two certificates that computed values draw on: "hash" reads the
// subject's public key, and "keyid" reads the issuer's key identifier. The public key must
// therefore be set before this is called.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext() stores a copy, so this one is freed whether or not adding it worked.
    X509_EXTENSION_free(ext);
    return added;
}

// Seconds from now at which a certificate starts and stops being valid.
struct Validity {
    // Both are offsets from the moment of issue; a negative one lies in the past.
    long from_s;
    long until_s;
};
// Starting an hour back lets a client whose clock runs a little behind accept a certificate made
// just now.
constexpr Validity kUsualValidity{-3600, kFiveYearsSeconds};
constexpr long kDaySeconds = 24 * 3600;

constexpr const char* kLocalHosts = "DNS:localhost,IP:127.0.0.1";

// A certificate for `key` with the validity, serial and subject set, not yet signed.
CertPtr new_certificate(EVP_PKEY* key, const char* common_name,
                        Validity validity = kUsualValidity) {
    // Version numbers count from zero, so 2 means X.509 v3, the version that permits extensions.
    // The chain stops at the first failing step, and the half-filled certificate is freed on
    // return.
    CertPtr cert(X509_new(), X509_free);
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !random_serial(cert.get()) ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), validity.from_s) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), validity.until_s) ||
        X509_set_pubkey(cert.get(), key) != 1 || !set_common_name(cert.get(), common_name))
        return CertPtr(nullptr, X509_free);
    return cert;
}

Issued create_ca(const char* common_name = "Zarnel development CA") {
    Issued ca;
    ca.key = new_p256_key();
    if (!ca.key) return ca;
    CertPtr cert = new_certificate(ca.key.get(), common_name);
    // Naming itself as issuer is what makes this a root certificate.
    if (!cert || X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) != 1)
        return ca;
    X509* self = cert.get();
    // With pathlen:0 the CA may sign server certificates but no further CA beneath it.
    if (!add_extension(self, self, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
        !add_extension(self, self, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !add_extension(self, self, NID_subject_key_identifier, "hash") ||
        X509_sign(self, ca.key.get(), EVP_sha256()) == 0)
        return ca;
    // Handed over only once signed, so a non-null `cert` is a complete one.
    ca.cert = std::move(cert);
    return ca;
}

// A server certificate for `hosts` (a subjectAltName value), signed by `issuer`, or by its own
// key when there is none.
Issued issue_server_cert(const Issued* issuer, const char* common_name, const char* hosts,
                         Validity validity) {
    Issued server;
    server.key = new_p256_key();
    if (!server.key) return server;
    CertPtr cert = new_certificate(server.key.get(), common_name, validity);
    // `c` may be null here; the test of `cert` below comes before any use of it. Without an issuer
    // the certificate stands in as its own signer, paired with its own key.
    X509* c = cert.get();
    X509* signer = issuer ? issuer->cert.get() : c;
    EVP_PKEY* signing_key = issuer ? issuer->key.get() : server.key.get();
    if (!cert || X509_set_issuer_name(c, X509_get_subject_name(signer)) != 1) return server;
    // The order matters for a self-signed certificate: its authority key identifier is taken from
    // its own subject key identifier, which must already be there, as "always" turns a missing one
    // into an error.
    if (!add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE") ||
        !add_extension(c, signer, NID_key_usage, "critical,digitalSignature") ||
        !add_extension(c, signer, NID_ext_key_usage, "serverAuth") ||
        !add_extension(c, signer, NID_subject_alt_name, hosts) ||
        !add_extension(c, signer, NID_subject_key_identifier, "hash") ||
        !add_extension(c, signer, NID_authority_key_identifier, "keyid:always") ||
        X509_sign(c, signing_key, EVP_sha256()) == 0)
        return server;
    server.cert = std::move(cert);
    return server;
}

Issued create_server_cert(const Issued& ca) {
    return issue_server_cert(&ca, "localhost", kLocalHosts, kUsualValidity);
}

bool write_key(const std::string& path, EVP_PKEY* key) {
    FILE* file = create_private_file(path);
    if (!file) return false;
    // The null cipher writes the key unencrypted, so the server can start without asking for a
    // passphrase.
    const bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Buffered data may first reach the disk at fclose(), so its result counts too. It stands
    // before `ok` so that the file is closed even after a failed write.
    return std::fclose(file) == 0 && ok;
}

bool write_cert(const std::string& path, X509* cert) {
    FILE* file = create_private_file(path);
    if (!file) return false;
    const bool ok = PEM_write_X509(file, cert) == 1;
    return std::fclose(file) == 0 && ok;
}

// Gives a matching pair or nothing: a missing file, unreadable PEM or a key that does not belong
// to the certificate yields an empty Issued, which callers treat like absent files.
Issued load(const std::string& cert_path, const std::string& key_path) {
    Issued loaded;
    FILE* cert_file = std::fopen(cert_path.c_str(), "rb");
    if (!cert_file) return loaded;
    loaded.cert.reset(PEM_read_X509(cert_file, nullptr, nullptr, nullptr));
    std::fclose(cert_file);
    FILE* key_file = std::fopen(key_path.c_str(), "rb");
    if (!key_file) return Issued{};
    loaded.key.reset(PEM_read_PrivateKey(key_file, nullptr, nullptr, nullptr));
    std::fclose(key_file);
    if (!loaded.cert || !loaded.key ||
        X509_check_private_key(loaded.cert.get(), loaded.key.get()) != 1)
        return Issued{};
    return loaded;
}

// X509_verify() can also return a negative error, so the result is compared with 1. Both
// certificates must be non-null.
bool signed_by(const Issued& server, const Issued& ca) {
    return X509_verify(server.cert.get(), X509_get0_pubkey(ca.cert.get())) == 1;
}

CertificatePaths paths_in(const std::string& dir) {
    const std::filesystem::path base(dir);
    return {(base / "ca.pem").string(), (base / "ca.key").string(), (base / "server.pem").string(),
            (base / "server.key").string()};
}

// `ok` keeps its default of false, and the paths stay empty.
CertificateResult failure(std::string message) {
    CertificateResult result;
    result.error = std::move(message);
    return result;
}

Issued issue_bad_certificate(const Issued& ca, BadCertificate kind) {
    switch (kind) {
    case BadCertificate::expired:
        // Valid from ten days ago until one day ago, so the dates are in proper order and have
        // merely passed.
        return issue_server_cert(&ca, "localhost", kLocalHosts, {-10 * kDaySeconds, -kDaySeconds});
    case BadCertificate::not_yet_valid:
        return issue_server_cert(&ca, "localhost", kLocalHosts, {kDaySeconds, 10 * kDaySeconds});
    case BadCertificate::wrong_host:
        // The other name stands in both the common name and the alternative names, so localhost
        // matches neither.
        return issue_server_cert(&ca, "wrong-host.zarnel.test", "DNS:wrong-host.zarnel.test",
                                 kUsualValidity);
    case BadCertificate::self_signed:
        return issue_server_cert(nullptr, "localhost", kLocalHosts, kUsualValidity);
    case BadCertificate::unknown_ca: {
        const Issued stranger = create_ca("Unknown test CA");
        // Signing reads the issuer's certificate, so it must exist before it is passed on.
        if (!stranger.cert) return Issued{};
        return issue_server_cert(&stranger, "localhost", kLocalHosts, kUsualValidity);
    }
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return Issued{};
}

} // namespace

CertificateResult ensure_certificates(const std::string& state_dir) {
    CertificateResult result;
    result.paths = paths_in(state_dir);
    const CertificatePaths& p = result.paths;

    // A damaged or mismatched CA pair comes back empty and is replaced like a missing one; clients
    // then need the new ca.pem.
    Issued ca = load(p.ca_cert, p.ca_key);
    bool new_ca = false;
    if (!ca.cert) {
        ca = create_ca();
        if (!ca.cert) return failure("cannot create the CA certificate");
        if (!write_key(p.ca_key, ca.key.get()) || !write_cert(p.ca_cert, ca.cert.get()))
            return failure("cannot write the CA files in " + state_dir);
        new_ca = true;
    }
    // A server certificate from before cannot be signed by a CA made just now, so it is not even
    // read.
    Issued server = new_ca ? Issued{} : load(p.server_cert, p.server_key);
    if (!server.cert || !signed_by(server, ca)) {
        server = create_server_cert(ca);
        if (!server.cert) return failure("cannot create the server certificate");
        // If writing stops between the two files, the new key does not match an older certificate,
        // and the next start's load() rejects the pair and issues another.
        if (!write_key(p.server_key, server.key.get()) ||
            !write_cert(p.server_cert, server.cert.get()))
            return failure("cannot write the server certificate files in " + state_dir);
    }
    result.ok = true;
    return result;
}

std::optional<BadCertificate> bad_certificate_named(std::string_view name) {
    if (name == "expired") return BadCertificate::expired;
    if (name == "not-yet-valid") return BadCertificate::not_yet_valid;
    if (name == "wrong-host") return BadCertificate::wrong_host;
    if (name == "self-signed") return BadCertificate::self_signed;
    if (name == "unknown-ca") return BadCertificate::unknown_ca;
    return std::nullopt;
}

CertificateResult make_bad_certificate(const CertificateResult& trusted, BadCertificate kind,
                                       const std::string& state_dir) {
    // The result of ensure_certificates() carries paths rather than keys, so the CA is read from
    // disk again.
    const Issued ca = load(trusted.paths.ca_cert, trusted.paths.ca_key);
    if (!ca.cert) return failure("cannot load the CA from " + state_dir);
    const Issued bad = issue_bad_certificate(ca, kind);
    if (!bad.cert) return failure("cannot create the bad certificate");
    // The copy keeps the CA paths, so clients go on trusting the same ca.pem while just the
    // server's pair is exchanged.
    CertificateResult result = trusted;
    const std::filesystem::path base(state_dir);
    result.paths.server_cert = (base / "bad.pem").string();
    result.paths.server_key = (base / "bad.key").string();
    if (!write_key(result.paths.server_key, bad.key.get()) ||
        !write_cert(result.paths.server_cert, bad.cert.get()))
        return failure("cannot write the bad certificate files in " + state_dir);
    result.ok = true;
    return result;
}

} // namespace zarnel::devserver
