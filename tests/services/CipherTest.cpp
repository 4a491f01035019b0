/*
 * Checks the cipher used for stored texts and encrypted files, first against the openssl tool and
 * then for its edge cases. A text is filled up with zero bytes to whole 16-byte blocks and
 * encrypted; the string functions add Base64 on top, the file functions do not. Decrypting goes
 * the other way and cuts the result at its first zero byte, which removes the padding but also
 * shortens a text that contains such a byte. The in-place functions know neither padding nor
 * Base64, so the tests pad the data for them. Input that cannot be decrypted gives an empty
 * string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "support/SavedFileSettings.h"
#include "engine/platform/FileUtils.h"
#include "services/CommonUtils.h"
#include "services/CommonUtilsPrivate.h"

using VeskoLibrary::CommonUtils;
using VeskoLibrary::CommonUtilsPrivate;
using namespace servicestest;

namespace {

// Rounds up to a multiple of 16: 17 gives (17 + 15) / 16 * 16 = 32, while 16 stays 16 and 0 stays
// 0. A text of whole blocks thus gets no extra block.
std::string zeroPadded(const std::string& text) {
    std::string padded = text;
    padded.resize((text.size() + 15) / 16 * 16, '\0');
    return padded;
}

// EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. After a
// failure the caller goes on with whatever was decoded.
std::string cipherBytesOf(const std::string& base64) {
    std::string bytes;
    EXPECT_TRUE(CommonUtilsPrivate::base64Decode(base64.c_str(), bytes));
    return bytes;
}

// The parameter is the length of the text in bytes.
class CipherAgainstOpenssl : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        if (!haveTool("openssl")) GTEST_SKIP() << "openssl not installed";
        // 64 hex digits are a key of 32 bytes. A failure here ends the test before openssl is run
        // with the key.
        ASSERT_EQ(cipherKeyHex().size(), 64u);
    }
    TempDir dir;
};

}  // namespace

TEST_P(CipherAgainstOpenssl, BothDirectionsAgree) {
    const std::string text = sampleText(GetParam());
    const std::string plainPath = dir.path("plain");
    const std::string cipherPath = dir.path("cipher");
    const std::string backPath = dir.path("back");
    // Padded beforehand, so openssl gets whole blocks with the same filling that encrypt adds by
    // itself.
    writeFile(plainPath, zeroPadded(text));
    ASSERT_TRUE(opensslCipher(true, plainPath, cipherPath));
    const std::string opensslCipherText = readFile(cipherPath);

    // Ours encrypts to the same bytes as openssl...
    const std::string ours = CommonUtils::encrypt(text);
    EXPECT_EQ(cipherBytesOf(ours), opensslCipherText);

    // ...openssl decrypts ours back to the padded text...
    writeFile(cipherPath, cipherBytesOf(ours));
    ASSERT_TRUE(opensslCipher(false, cipherPath, backPath));
    EXPECT_EQ(readFile(backPath), zeroPadded(text));

    // ...and ours decrypts what openssl made, as text and as a file.
    writeFile(cipherPath, opensslCipherText);
    EXPECT_EQ(CommonUtils::decrypt(CommonUtilsPrivate::base64Encode(
                  reinterpret_cast<const unsigned char*>(opensslCipherText.data()), opensslCipherText.size())),
              text);
    // The file holds the cipher bytes themselves, without Base64.
    EXPECT_EQ(CommonUtils::getBinFileContents(cipherPath), text);

    std::vector<unsigned char> buffer(opensslCipherText.begin(), opensslCipherText.end());
    // Works in place and leaves the padding there, so the comparison is with the padded text.
    // Encrypting the same buffer again has to restore the openssl bytes.
    CommonUtilsPrivate::aesDecrypt(buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), zeroPadded(text));
    CommonUtilsPrivate::aesEncrypt(buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), opensslCipherText);
}

// Lengths on both sides of a block boundary: 1, 15 and 16 take one block, 17 takes two, and 1000
// takes 63 blocks with 8 bytes of padding.
INSTANTIATE_TEST_SUITE_P(TextLengths, CipherAgainstOpenssl, ::testing::Values(1, 15, 16, 17, 1000));

TEST(Cipher, BlockCountAndBase64Length) {
    // Base64 turns 16 bytes into 6 groups of 4 characters, 24 in total, and 32 bytes into 11
    // groups, 44 in total.
    EXPECT_EQ(CommonUtils::encrypt(sampleText(16)).size(), 24u);  // one block, no padding block
    EXPECT_EQ(CommonUtils::encrypt(sampleText(17)).size(), 44u);  // two blocks
    EXPECT_EQ(CommonUtils::encrypt(sampleText(1)).size(), 24u);
    EXPECT_EQ(CommonUtils::encrypt(""), "");
    EXPECT_EQ(CommonUtils::decrypt(""), "");
    // Nothing random goes into the result, so equal texts give equal cipher texts.
    EXPECT_EQ(CommonUtils::encrypt("same text"), CommonUtils::encrypt("same text"));
}

TEST(Cipher, RoundTripsTextsWithoutZeroBytes) {
    // Numbers as text, UTF-8, bytes at the ends of the value range, and lengths just below, at and
    // above two blocks.
    for (const std::string& text : {std::string("0"), std::string("42"), std::string("1.500000"),
                                   std::string("\xe7\xba\xa2\xe5\x8c\x85 hong bao"), sampleText(31), sampleText(32),
                                   sampleText(33), std::string("\x01\xff\x7f trailing")}) {
        EXPECT_EQ(CommonUtils::decrypt(CommonUtils::encrypt(text)), text) << text.size() << " bytes";
    }
}

TEST(Cipher, TextIsCutAtItsFirstZeroByte) {
    // The length 5 is needed to get the zero byte and what follows it into the string.
    const std::string withZero("ab\0cd", 5);
    EXPECT_EQ(CommonUtils::decrypt(CommonUtils::encrypt(withZero)), "ab");
    // Decrypted data without any zero byte is returned whole.
    std::string block = sampleText(32);
    CommonUtilsPrivate::aesEncrypt(reinterpret_cast<unsigned char*>(block.data()), 32);
    EXPECT_EQ(CommonUtils::decrypt(CommonUtilsPrivate::base64Encode(
                  reinterpret_cast<const unsigned char*>(block.data()), block.size())),
              sampleText(32));
}

TEST(Cipher, TextThatIsNotBase64DecryptsToEmpty) {
    // Most of the bad inputs are made from a valid text, so that the Base64 form is their one
    // flaw: the last character missing, a line break in place of the twelfth, or four spaces
    // added.
    const std::string valid = CommonUtils::encrypt("some stored value");
    for (const std::string& bad : {std::string("not base64!"), std::string("abc"), valid.substr(0, valid.size() - 1),
                                  valid.substr(0, 11) + "\n" + valid.substr(12), valid + "    ", std::string("===="),
                                  std::string("QUJD=EFH"), std::string("A===")}) {
        EXPECT_EQ(CommonUtils::decrypt(bad), "") << bad;
    }
}

TEST(Cipher, DataThatIsNotWholeBlocksGivesEmpty) {
    TempDir dir;
    // The Base64 is correct here, but the decoded length is no multiple of 16. Even 17 and 33
    // bytes, which contain whole blocks, give nothing instead of a partial text.
    for (std::size_t length : {1u, 15u, 17u, 33u}) {
        const std::string bytes = sampleText(length);
        EXPECT_EQ(CommonUtils::decrypt(CommonUtils::base64Encrypt(bytes)), "") << length;
        writeFile(dir.path("odd.bin"), bytes);
        EXPECT_EQ(CommonUtils::getBinFileContents(dir.path("odd.bin")), "") << length;
    }
}

TEST(Cipher, InPlaceCipherTouchesOnlyWholeBlocks) {
    // Exactly sized heap buffers, so a read or write past the end is caught by
    // the sanitizer build.
    const std::string text = sampleText(17);
    auto buffer = std::make_unique<unsigned char[]>(17);
    std::memcpy(buffer.get(), text.data(), 17);
    CommonUtilsPrivate::aesEncrypt(buffer.get(), 17);
    // The first 16 bytes must match the encryption of those 16 characters alone; the seventeenth
    // stays as it was in both directions.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), 16), cipherBytesOf(CommonUtils::encrypt(text.substr(0, 16))));
    EXPECT_EQ(buffer[16], static_cast<unsigned char>(text[16]));
    CommonUtilsPrivate::aesDecrypt(buffer.get(), 17);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), 17), text);

    auto shortBuffer = std::make_unique<unsigned char[]>(15);
    std::memcpy(shortBuffer.get(), text.data(), 15);
    // Less than one block, a negative length and a null pointer each have to leave without doing
    // anything; the comparison below shows the buffer unchanged.
    CommonUtilsPrivate::aesEncrypt(shortBuffer.get(), 15);
    CommonUtilsPrivate::aesDecrypt(shortBuffer.get(), -16);
    CommonUtilsPrivate::aesEncrypt(nullptr, 32);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shortBuffer.get()), 15), text.substr(0, 15));
}

TEST(Cipher, FilesThatCannotBeReadGiveEmpty) {
    TempDir dir;
    // An empty name, a missing file and an empty file give the same result, so a caller cannot
    // tell them apart by it.
    EXPECT_EQ(CommonUtils::getBinFileContents(""), "");
    EXPECT_EQ(CommonUtils::getBinFileContents(dir.path("missing.tmx.bin")), "");
    writeFile(dir.path("empty.bin"), "");
    EXPECT_EQ(CommonUtils::getBinFileContents(dir.path("empty.bin")), "");
}

TEST(Cipher, FilesAreFoundThroughTheContentSearch) {
    TempDir dir;
    testsupport::SavedFileSettings savedFiles;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The bare file name further down is looked up under this root and not in the working
    // directory.
    files->setContentRoot(dir.root());
    // The text has 27 characters and is padded to 32; reading it back has to drop the 5 zero
    // bytes.
    std::string level = zeroPadded("<map width=\"9\" height=\"9\"/>");
    CommonUtilsPrivate::aesEncrypt(reinterpret_cast<unsigned char*>(level.data()), static_cast<int>(level.size()));
    writeFile(dir.path("level_1.tmx.bin"), level);
    EXPECT_EQ(CommonUtils::getBinFileContents("level_1.tmx.bin"), "<map width=\"9\" height=\"9\"/>");
}

TEST(Cipher, EncryptedFileBytesAreThePaddedTextEncryptedAndReadBack) {
    TempDir dir;
    for (std::size_t length : {1u, 16u, 17u, 100u}) {
        const std::string text = sampleText(length);
        std::string expected = zeroPadded(text);
        CommonUtilsPrivate::aesEncrypt(reinterpret_cast<unsigned char*>(expected.data()),
                                       static_cast<int>(expected.size()));
        // Does the padding and the encryption in one call and returns plain cipher bytes, ready to
        // be written to a file.
        const std::string bytes = CommonUtilsPrivate::encryptBinFileContents(text);
        EXPECT_EQ(bytes, expected) << length;
        writeFile(dir.path("level.bin"), bytes);
        EXPECT_EQ(CommonUtils::getBinFileContents(dir.path("level.bin")), text) << length;
    }
    // No text means no block, so the result has no bytes; a file written from it reads back as
    // empty too.
    EXPECT_EQ(CommonUtilsPrivate::encryptBinFileContents(""), "");
}
