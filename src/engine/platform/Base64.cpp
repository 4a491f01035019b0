/*
 * Converts between bytes and Base64 text with mbedtls, calling it twice each way: first without a
 * buffer to learn the size, then into a string of that size.
 */
#include "engine/platform/Base64.h"

#include <mbedtls/base64.h>

namespace engine::base64 {

bool decode(std::string_view text, std::string& out) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact.push_back(c);
    size_t len = 0;
    const auto* src = reinterpret_cast<const unsigned char*>(compact.data());
    int rc = mbedtls_base64_decode(nullptr, 0, &len, src, compact.size());
    // With no buffer given, "too small" is the normal answer for non-empty input, and len then
    // holds the room needed. Other error codes mean bad characters or padding.
    if (rc != 0 && rc != MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL) return false;
    out.assign(len, '\0');
    if (len == 0) return true;
    rc = mbedtls_base64_decode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &len, src,
                               compact.size());
    if (rc != 0) return false;
    out.resize(len);
    return true;
}

std::string encode(const std::string& bytes) {
    size_t len = 0;
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    // Three bytes report 5 here, four characters and a zero; the second call reports 4.
    mbedtls_base64_encode(nullptr, 0, &len, src, bytes.size());
    std::string out(len, '\0');
    if (len == 0) return out;
    mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &len, src, bytes.size());
    out.resize(len);  // the reported length leaves out the terminating zero
    return out;
}

}  // namespace engine::base64
