// The private certificate authority and the server certificate it signs.
#pragma once

#include <string>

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

} // namespace zarnel::devserver
