// The private certificate authority and the server certificate it signs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnel::devserver {

struct CertificatePaths {
    std::string ca_cert;     // ca.pem: what clients trust
    std::string ca_key;      // ca.key
    std::string server_cert; // server.pem
    std::string server_key;  // server.key
};

struct CertificateResult {
    bool ok = false;
    std::string error;
    CertificatePaths paths;
};

// Reuses the files in `state_dir` when they load; otherwise creates a CA (when missing) and a
// server certificate for localhost and 127.0.0.1 signed by it. Every file is written with mode
// 0600.
CertificateResult ensure_certificates(const std::string& state_dir);

// Certificates that a client trusting only ca.pem must refuse, for testing that refusal.
enum class BadCertificate {
    expired,       // signed by the CA, valid until yesterday
    not_yet_valid, // signed by the CA, valid from tomorrow
    wrong_host,    // signed by the CA for another host name only
    self_signed,   // for localhost and 127.0.0.1, signed by its own key
    unknown_ca,    // for localhost and 127.0.0.1, signed by a CA nobody trusts
};

// The command-line names: expired, not-yet-valid, wrong-host, self-signed, unknown-ca.
std::optional<BadCertificate> bad_certificate_named(std::string_view name);

// Creates a fresh certificate of that kind and its key as bad.pem and bad.key in `state_dir`
// (mode 0600, replaced on every start; an unknown CA's key is never written). `ca` holds the
// paths of ensure_certificates(); server_cert and server_key of the result name the new files.
CertificateResult make_bad_certificate(const CertificateResult& ca, BadCertificate kind,
                                       const std::string& state_dir);

} // namespace zarnel::devserver
