/*
 * Computes MD5 digests over an mbedtls context, with the digest buffer and the finished flag kept
 * in step with it: reset and copying set all three. Bytes from memory, strings and streams end up
 * in the same update, and both ways of reading the digest go through finish().
 */
#include "services/MD5.h"

#include <cstring>

namespace VeskoLibrary {

MD5::MD5() {
    mbedtls_md5_init(&_context);
    reset();
}

MD5::MD5(const void* input, std::size_t length) : MD5() { update(input, length); }

MD5::MD5(const std::string& text) : MD5() { update(text); }

MD5::MD5(std::istream& in) : MD5() { update(in); }

MD5::MD5(const MD5& other) : _finished(other._finished) {
    mbedtls_md5_init(&_context);
    // The clone copies the running state, so both objects can go on hashing separately; it needs
    // the target initialised first.
    mbedtls_md5_clone(&_context, &other._context);
    std::memcpy(_digest, other._digest, sizeof _digest);
}

MD5& MD5::operator=(const MD5& other) {
    if (this != &other) {
        mbedtls_md5_clone(&_context, &other._context);
        std::memcpy(_digest, other._digest, sizeof _digest);
        _finished = other._finished;
    }
    return *this;
}

MD5::~MD5() { mbedtls_md5_free(&_context); }

void MD5::reset() {
    mbedtls_md5_starts_ret(&_context);
    std::memset(_digest, 0, sizeof _digest);
    _finished = false;
}

void MD5::update(const void* input, std::size_t length) {
    if (_finished || input == nullptr || length == 0) {
        return;
    }
    mbedtls_md5_update_ret(&_context, static_cast<const unsigned char*>(input), length);
}

void MD5::update(const std::string& text) { update(text.data(), text.size()); }

void MD5::update(std::istream& in) {
    char block[1024];
    while (in) {
        in.read(block, sizeof block);
        // A short last read fails the stream but still delivers bytes: 2500 bytes arrive as 1024,
        // 1024 and 452, then the loop ends.
        const std::streamsize got = in.gcount();
        if (got <= 0) {
            break;
        }
        update(block, static_cast<std::size_t>(got));
    }
}

void MD5::finish() {
    // Finishing pads and changes the context, so running it twice would overwrite the digest with
    // a different one.
    if (!_finished) {
        mbedtls_md5_finish_ret(&_context, _digest);
        _finished = true;
    }
}

const unsigned char* MD5::digest() {
    finish();
    return _digest;
}

std::string MD5::toString() {
    finish();
    return bytesToHexString(_digest, sizeof _digest);
}

std::string MD5::bytesToHexString(const unsigned char* bytes, std::size_t length) {
    std::string out;
    if (bytes == nullptr) {
        return out;
    }
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // High half first: the byte 0xa5 becomes "a5".
        out.push_back(HEX[bytes[i] >> 4]);
        out.push_back(HEX[bytes[i] & 0x0f]);
    }
    return out;
}

}  // namespace VeskoLibrary
