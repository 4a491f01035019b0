// Working code behind CommonUtils: the resource cipher, Base64, gzip and the
// on/off flags of the info store. Plain pointers and byte buffers; the public
// face with strings is CommonUtils.
//
// The cipher is AES-256-CBC with a zero initialisation vector under the key
// built from the build's key text (its bytes, then zeros up to 32). There is no
// padding inside the cipher: a buffer handed to it is a whole number of 16-byte
// blocks, and text is padded with zero bytes before it is encrypted.
#pragma once

#include <cstddef>
#include <string>

namespace VeskoLibrary {

class CommonUtilsPrivate {
public:
    CommonUtilsPrivate() = delete;

    // ---- resource cipher ------------------------------------------------------
    // Encrypt / decrypt in place. Only whole 16-byte blocks are processed: bytes
    // of a trailing partial block are left as they are and nothing past
    // buffer + length is touched. A null buffer or a length below 16 does nothing.
    static void aesEncrypt(unsigned char* buffer, int length);
    static void aesDecrypt(unsigned char* buffer, int length);

    // Zero-pads the text to whole blocks, encrypts, returns the Base64 text.
    // A 16-byte text gives one block (no extra padding block). "" for "" or null.
    static std::string encrypt(const char* text);
    // Base64-decodes and decrypts; the result ends at the first zero byte.
    // "" for empty input, text that is not Base64, or decoded data that is not a
    // whole number of 16-byte blocks (not something encrypt produces).
    static std::string decrypt(const char* base64);
    // Reads a whole encrypted file through the engine's file access and returns
    // its plain text up to the first zero byte. "" for an empty path, a file that
    // cannot be read, and a file whose size is not a whole number of blocks.
    static std::string getBinFileContents(const char* path);
    // The bytes of an encrypted file holding the text, as getBinFileContents
    // reads it back: the text zero-padded to whole blocks, then encrypted.
    // "" for "" and for a text too long for the cipher.
    static std::string encryptBinFileContents(const std::string& text);

    // ---- Base64 (RFC 4648 alphabet, "=" padding, no line breaks) -------------
    static std::string base64Encode(const unsigned char* data, std::size_t length);
    // Strict: the text must be whole 4-character groups of the alphabet with
    // padding only at the end. Returns false (and leaves out empty) otherwise.
    static bool base64Decode(const char* text, std::string& out);

    // ---- gzip (RFC 1952 framing) ----------------------------------------------
    // Compresses input into output, which has *outputLength bytes of room.
    // 0: done, *outputLength holds the compressed size.
    // -1: null or empty input, or a zlib failure (also when the output fills up
    //     while finishing the stream).
    // > 0: the output filled up while input remained; the result is the count of
    //     input bytes left over and *outputLength is unchanged. Callers treat any
    //     non-zero result as failure.
    static int gzCompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                          unsigned long* outputLength);
    // Inflates gzip data into output, which has *outputLength bytes of room.
    // 0: *outputLength holds the bytes produced. When the output fills up before
    //    the end of the stream, it holds the first *outputLength bytes.
    // -1: not gzip data, damaged data, or data that ends before the stream does.
    static int gzUnCompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                            unsigned long* outputLength);

    // ---- on/off flags in store file "Base" ------------------------------------
    // Off only when the stored text is exactly "0"; missing or any other text is on.
    static bool getAvailable(const char* key);
    static void setAvailable(const char* key, bool on);
};

}  // namespace VeskoLibrary
