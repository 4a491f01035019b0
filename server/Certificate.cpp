/*
 * Supplies the server with a certificate and private key in PEM files, making a self-signed pair
 * when either file is absent. Existing files are returned without being opened. Otherwise a lock
 * file lets one process at a time do the work: it builds the key and certificate in memory, then
 * puts each file in place by a rename, the key before the certificate. Failures to lock, build or
 * write are thrown as exceptions.
 */
#include "Certificate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace gameserver {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertFree {
    void operator()(X509* p) const { X509_free(p); }
};

// The certificate is passed as both issuer and subject because it signs itself. "hash" for the key
// identifier is computed from the subject's public key, so the key has to be set before this is
// called.
void addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("cannot make the certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

bool isIpAddress(const std::string& host) {
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(host.c_str());
    if (!ip) return false;
    ASN1_OCTET_STRING_free(ip);
    return true;
}

// These mean "listen everywhere" and name no host that a certificate could carry.
bool isWildcard(const std::string& host) { return host.empty() || host == "0.0.0.0" || host == "::"; }

// Writes through a temporary file and a rename, so that nobody reads half a file.
void writeFileAtomically(const std::string& path, mode_t mode, const std::function<bool(FILE*)>& write) {
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    // O_EXCL insists on a new file, hence the unlink of any leftover first. The mode is given at
    // creation, so the private key is at no moment readable by others.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) throw std::runtime_error("cannot write " + temporary);
    FILE* file = ::fdopen(fd, "w");
    const bool written = file && write(file);
    // Buffered data may fail to reach the disk only at fclose, so its result counts as part of the
    // write. If fdopen failed, the bare descriptor is closed instead.
    const bool closed = file ? std::fclose(file) == 0 : (::close(fd), false);
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

void makeCertificate(const CertificateFiles& files, const std::string& host) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("cannot make a key for the certificate");
    std::unique_ptr<X509, CertFree> cert(X509_new());
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, keeping the serial positive within its 16 bytes.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Starts an hour in the past, so that a client whose clock is slightly behind does not see a
    // certificate that is not valid yet.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Pebblix"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("pebblix-server"), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), name);

    std::string names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    if (!isWildcard(host) && host != "localhost" && host != "127.0.0.1" && host != "::1") {
        names += (isIpAddress(host) ? ",IP:" : ",DNS:") + host;
    }
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    addExtension(cert.get(), NID_subject_alt_name, names);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign the certificate");

    writeFileAtomically(files.key, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    writeFileAtomically(files.cert, 0644, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
}

}  // namespace

CertificateFiles ensureSelfSignedCertificate(const std::string& folder, const std::string& host) {
    namespace fs = std::filesystem;
    // A failure to create the folder is not reported here; it shows when the lock file cannot be
    // opened.
    std::error_code error;
    fs::create_directories(folder, error);
    CertificateFiles files{(fs::path(folder) / "cert.pem").string(), (fs::path(folder) / "key.pem").string()};
    if (fs::exists(files.cert) && fs::exists(files.key)) return files;

    // Servers starting together in one folder make one pair between them.
    const std::string lockPath = (fs::path(folder) / "cert.lock").string();
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    if (lock < 0) throw std::runtime_error("cannot write in the data folder " + folder);
    ::flock(lock, LOCK_EX);
    try {
        // Checked again under the lock, because another process may have made the pair while this
        // one waited.
        if (!fs::exists(files.cert) || !fs::exists(files.key)) makeCertificate(files, host);
    } catch (...) {
        ::close(lock);
        // Closing the descriptor releases the lock, so it is done on this path too before the
        // exception goes on.
        throw;
    }
    ::close(lock);
    return files;
}

}  // namespace gameserver
