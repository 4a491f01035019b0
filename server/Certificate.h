// The server's own certificate when the operator gives none: a self-signed
// one (P-256 key, valid ten years) for localhost, 127.0.0.1, ::1 and the
// listening host, kept in the data folder and reused on later starts.
#pragma once

#include <string>

namespace gameserver {

struct CertificateFiles {
    std::string cert;
    std::string key;
};

// The files in `folder` (cert.pem, key.pem), made first when either is
// missing. Throws std::runtime_error when they cannot be made.
CertificateFiles ensureSelfSignedCertificate(const std::string& folder, const std::string& host);

}  // namespace gameserver
