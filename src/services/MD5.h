// RFC 1321 MD5 digest as a small value class. Feed bytes with update (or a
// constructor), then digest() finishes the computation once and returns the 16
// raw bytes; toString() gives them as 32 lower-case hexadecimal characters.
// After the digest is finished, update has no effect until reset().
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include <mbedtls/md5.h>

namespace VeskoLibrary {

class MD5 {
public:
    static constexpr char HEX[] = "0123456789abcdef";

    MD5();
    MD5(const void* input, std::size_t length);
    explicit MD5(const std::string& text);
    // Reads the stream to its end.
    explicit MD5(std::istream& in);
    MD5(const MD5& other);
    MD5& operator=(const MD5& other);
    ~MD5();

    void update(const void* input, std::size_t length);
    void update(const std::string& text);
    // Reads the stream in blocks of 1024 bytes until its end.
    void update(std::istream& in);

    // Back to the initial state: nothing fed, not finished.
    void reset();
    // Finishes on the first call; every call returns the same 16 bytes.
    const unsigned char* digest();
    std::string toString();

    static std::string bytesToHexString(const unsigned char* bytes, std::size_t length);

private:
    void finish();

    mbedtls_md5_context _context;
    unsigned char _digest[16] = {};
    bool _finished = false;
};

}  // namespace VeskoLibrary
