// AES-256-CBC resource cipher and the Base64 text form of its output.
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/platform_util.h>

#include "BuildSettings.h"
#include "services/CommonUtilsPrivate.h"

namespace VeskoLibrary {

namespace {

constexpr std::size_t kBlock = 16;
constexpr std::size_t kKeyBytes = 32;
// The in-place operations take an int length.
constexpr std::size_t kMaxCipherLength = static_cast<std::size_t>(std::numeric_limits<int>::max()) / kBlock * kBlock;

// Runs the cipher over the whole blocks of the buffer with a fresh zero IV and a
// key schedule built for this call only.
void runCipher(unsigned char* buffer, int length, int mode) {
    // Less than one block leaves the buffer as it is.
    if (buffer == nullptr || length < static_cast<int>(kBlock)) {
        return;
    }
    // CBC works on whole blocks only: of 40 bytes, 32 are processed and the last 8 stay unchanged.
    // Callers that need everything covered must pad first, as encryptBinFileContents does.
    const std::size_t whole = static_cast<std::size_t>(length) / kBlock * kBlock;

    unsigned char key[kKeyBytes] = {};
    const std::size_t keyTextLength = std::strlen(pebblix::build::kCipherKeyText);
    // Key text shorter than 32 bytes leaves zeros at the end of the key, and longer text is cut at
    // 32. Both directions build the key here, so they always agree.
    std::memcpy(key, pebblix::build::kCipherKeyText, keyTextLength < kKeyBytes ? keyTextLength : kKeyBytes);
    unsigned char iv[kBlock] = {};

    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    // Decryption needs its own key schedule, so the mode chooses the setup call as well as the
    // direction below.
    const int keyResult = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(&context, key, kKeyBytes * 8)
                                                      : mbedtls_aes_setkey_dec(&context, key, kKeyBytes * 8);
    if (keyResult == 0) {
        // Input and output are the same buffer. The call also updates iv, which is why it is a
        // local array set up anew on each run.
        mbedtls_aes_crypt_cbc(&context, mode, whole, iv, buffer, buffer);
    }
    mbedtls_aes_free(&context);
    // Used instead of memset, which may be dropped for an array that is not read again.
    mbedtls_platform_zeroize(key, sizeof key);
}

bool isBase64Symbol(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

void CommonUtilsPrivate::aesEncrypt(unsigned char* buffer, int length) {
    runCipher(buffer, length, MBEDTLS_AES_ENCRYPT);
}

void CommonUtilsPrivate::aesDecrypt(unsigned char* buffer, int length) {
    runCipher(buffer, length, MBEDTLS_AES_DECRYPT);
}

std::string CommonUtilsPrivate::base64Encode(const unsigned char* data, std::size_t length) {
    if (data == nullptr || length == 0) {
        return {};
    }
    std::size_t needed = 0;
    // With no output buffer the call fails by design and only fills in needed.
    mbedtls_base64_encode(nullptr, 0, &needed, data, length);  // reports the size, with the terminator
    std::string out(needed, '\0');
    std::size_t written = 0;
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &written, data, length) !=
        0) {
        return {};
    }
    // The written count leaves out the terminator, so this cuts the extra byte off.
    out.resize(written);
    return out;
}

bool CommonUtilsPrivate::base64Decode(const char* text, std::string& out) {
    out.clear();
    if (text == nullptr) {
        return false;
    }
    // The decoder underneath also accepts line breaks, spaces and missing
    // padding; only the plain padded form counts as Base64 here.
    const std::size_t length = std::strlen(text);
    if (length == 0 || length % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    if (text[length - 1] == '=') {
        // Reading two characters from the end is fine because the length is at least 4 here. A
        // third '=' is not counted as padding and fails the symbol check below.
        padding = text[length - 2] == '=' ? 2 : 1;
    }
    for (std::size_t i = 0; i < length - padding; ++i) {
        if (!isBase64Symbol(text[i])) {
            return false;
        }
    }
    const auto* source = reinterpret_cast<const unsigned char*>(text);
    // Room for three bytes per four characters; padding makes the result shorter, so "TWE="
    // reserves 3 bytes and writes 2.
    std::string decoded(length / 4 * 3, '\0');
    std::size_t written = 0;
    if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), &written, source,
                              length) != 0) {
        return false;
    }
    decoded.resize(written);
    // out is filled only on success; after any failure it stays empty.
    out = std::move(decoded);
    return true;
}

std::string CommonUtilsPrivate::encryptBinFileContents(const std::string& text) {
    // Rounds up to whole blocks: 5 bytes become 16, 16 stay 16 and 17 become 32. No extra block is
    // added to text that already fits, and the original length isn't stored.
    const std::size_t padded = (text.size() + kBlock - 1) / kBlock * kBlock;
    if (text.empty() || padded > kMaxCipherLength) {
        return {};
    }
    std::string buffer = text;
    buffer.resize(padded, '\0');
    aesEncrypt(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<int>(padded));
    return buffer;
}

std::string CommonUtilsPrivate::encrypt(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return {};
    }
    // The conversion to std::string stops at the first zero byte. A text of 5 bytes gives 16
    // cipher bytes and so 24 Base64 characters.
    const std::string bytes = encryptBinFileContents(text);
    if (bytes.empty()) {
        return {};
    }
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string CommonUtilsPrivate::decrypt(const char* base64) {
    if (base64 == nullptr || base64[0] == '\0') {
        return {};
    }
    std::string data;
    if (!base64Decode(base64, data)) {
        return {};
    }
    // Cipher text is always whole blocks; anything else is not our data.
    if (data.empty() || data.size() % kBlock != 0 || data.size() > kMaxCipherLength) {
        return {};
    }
    aesDecrypt(reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
    // Removes the zero padding. A text that filled its last block has none, and there strlen stops
    // at the string's own terminator.
    data.resize(std::strlen(data.c_str()));
    return data;
}

}  // namespace VeskoLibrary
