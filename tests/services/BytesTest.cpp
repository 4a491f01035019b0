// gzip, plain Base64 and the MD5 digest, checked against the usual command-line tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "services/CommonUtils.h"
#include "services/CommonUtilsPrivate.h"
#include "services/MD5.h"

using VeskoLibrary::CommonUtils;
using VeskoLibrary::CommonUtilsPrivate;
using VeskoLibrary::MD5;
using namespace servicestest;

namespace {

// A view, not a copy: the pointer holds as long as the string does.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run and
// platform and a failure can be repeated.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(engine() & 0xff);
    return out;
}

// Text that compresses well but is not trivial.
std::string compressibleText(std::size_t n) {
    // The two counters repeat together after 97 * 13 = 1261 rows. The last row may run past n and
    // is cut by the resize.
    std::string out;
    for (std::size_t i = 0; out.size() < n; ++i) out += "row " + std::to_string(i % 97) + " col " + std::to_string(i % 13) + "\n";
    out.resize(n);
    return out;
}

// gzCompress into a buffer of the given room; "" on failure.
std::string compress(const std::string& input, unsigned long room) {
    // `length` goes in as the room and comes out as the number of bytes written, so the result is
    // cut to it.
    std::vector<unsigned char> out(room);
    unsigned long length = room;
    if (CommonUtilsPrivate::gzCompress(bytes(input), input.size(), out.data(), &length) != 0) return {};
    return std::string(out.begin(), out.begin() + static_cast<long>(length));
}

}  // namespace

// ---- gzip ------------------------------------------------------------------------

TEST(Gzip, OutputIsReadByGzipAndGzipOutputIsReadBack) {
    if (!haveTool("gzip")) GTEST_SKIP() << "gzip not installed";
    TempDir dir;
    // A single byte, text that shrinks and noise that does not. Noise grows slightly when packed,
    // hence the 1024 spare bytes for header, trailer and block overhead.
    for (const std::string& original : {std::string("x"), compressibleText(100000), randomBytes(5000, 7)}) {
        const std::string packed = compress(original, original.size() + 1024);
        ASSERT_FALSE(packed.empty());
        writeFile(dir.path("ours.gz"), packed);
        ASSERT_TRUE(run("gzip -dc '" + dir.path("ours.gz") + "' > '" + dir.path("ours.out") + "'"));
        EXPECT_EQ(readFile(dir.path("ours.out")), original);

        writeFile(dir.path("plain"), original);
        // Given a file rather than a pipe, gzip also stores the file name in the header, so
        // reading this back covers a header longer than the minimal 10 bytes.
        ASSERT_TRUE(run("gzip -c '" + dir.path("plain") + "' > '" + dir.path("theirs.gz") + "'"));
        const std::string theirs = readFile(dir.path("theirs.gz"));
        // Exactly the size of the content, without a spare byte for the decoder to lean on.
        std::vector<unsigned char> out(original.size());
        unsigned long length = out.size();
        ASSERT_EQ(CommonUtilsPrivate::gzUnCompress(bytes(theirs), theirs.size(), out.data(), &length), 0);
        EXPECT_EQ(length, original.size());
        EXPECT_EQ(std::string(out.begin(), out.end()), original);
    }
}

TEST(Gzip, CompressRejectsEmptyInputAndReportsAFullOutputBuffer) {
    unsigned char out[64];
    unsigned long length = sizeof out;
    // A null input is refused although its length says 10, and a valid pointer is refused when the
    // length is 0.
    EXPECT_EQ(CommonUtilsPrivate::gzCompress(nullptr, 10, out, &length), -1);
    EXPECT_EQ(CommonUtilsPrivate::gzCompress(bytes("abc"), 0, out, &length), -1);

    // Incompressible input fills the room while input remains (more than zlib
    // holds back internally): the result is the count of input bytes left over
    // and the length is left alone.
    const std::string noise = randomBytes(1024 * 1024, 3);
    auto small = std::make_unique<unsigned char[]>(100);
    length = 100;
    const int leftOver = CommonUtilsPrivate::gzCompress(bytes(noise), noise.size(), small.get(), &length);
    // Both bounds matter: above 0 tells that input remained, below the full size that some of it
    // was taken before the 100 bytes ran out.
    EXPECT_GT(leftOver, 0);
    EXPECT_LT(leftOver, static_cast<int>(noise.size()));
    EXPECT_EQ(length, 100u);

    // The gzip header alone fills the room: nothing of the input was taken.
    auto tiny = std::make_unique<unsigned char[]>(5);
    // A gzip header takes 10 bytes, so 5 cannot hold it and the result is the whole input length,
    // 11.
    length = 5;
    EXPECT_EQ(CommonUtilsPrivate::gzCompress(bytes("hello hello"), 11, tiny.get(), &length), 11);
    EXPECT_EQ(length, 5u);

    // All input taken in, but the finished stream does not fit.
    for (unsigned long room : {15ul, 100ul}) {
        // zlib takes the whole 64 KiB into its own buffers before the room runs out.
        const std::string input = room == 100 ? noise.substr(0, 64 * 1024) : std::string("hello hello");
        auto out = std::make_unique<unsigned char[]>(room);
        length = room;
        // The left-over count would be 0 here and look like success, so this case has its own
        // value, -1. With room 15, the 10 header bytes and the 8 trailer bytes alone already need
        // 18.
        EXPECT_EQ(CommonUtilsPrivate::gzCompress(bytes(input), input.size(), out.get(), &length), -1) << room;
        EXPECT_EQ(length, room);
    }
}

TEST(Gzip, UncompressFailures) {
    const std::string original = compressibleText(4000);
    const std::string packed = compress(original, 8192);
    ASSERT_FALSE(packed.empty());
    // Large enough for the whole original, so the failures below come from the input and not from
    // a lack of room.
    std::vector<unsigned char> out(original.size());

    struct Case {
        const char* what;
        std::string input;
    };
    // XOR with a non-zero value is sure to change the byte. The middle lies in the compressed
    // data, behind the header and before the checksum at the end.
    std::string damaged = packed;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
    // The explicit length 9 keeps the zero bytes of the second input; without it the string would
    // end after 4 bytes. The cut input has an intact start, so it fails for its missing end.
    const Case cases[] = {
        {"not gzip", "plain text that is not compressed at all"},
        {"zlib framing", std::string("\x78\x9c\x4b\x04\x00\x00\x62\x00\x62", 9)},
        {"damaged body", damaged},
        {"cut short", packed.substr(0, packed.size() / 2)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the call takes the room from it and may write to it.
        unsigned long length = out.size();
        EXPECT_EQ(CommonUtilsPrivate::gzUnCompress(bytes(c.input), c.input.size(), out.data(), &length), -1)
            << c.what;
    }
}

TEST(Gzip, UncompressIntoExactAndTooSmallBuffers) {
    const std::string original = compressibleText(3000);
    const std::string packed = compress(original, 8192);
    ASSERT_FALSE(packed.empty());

    auto exact = std::make_unique<unsigned char[]>(original.size());
    unsigned long length = original.size();
    ASSERT_EQ(CommonUtilsPrivate::gzUnCompress(bytes(packed), packed.size(), exact.get(), &length), 0);
    // Built from the returned length, so a wrong length fails here as well as wrong content.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact.get()), length), original);

    // A buffer that fills up first holds the start of the content.
    auto small = std::make_unique<unsigned char[]>(100);
    // Running out of room is no error when unpacking, unlike when packing: the result is 0 and the
    // length equals the room. A caller who gets a full buffer back cannot tell from this whether
    // content was cut off.
    length = 100;
    ASSERT_EQ(CommonUtilsPrivate::gzUnCompress(bytes(packed), packed.size(), small.get(), &length), 0);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.get()), 100), original.substr(0, 100));

    // Room to spare: the length becomes the content size.
    std::vector<unsigned char> large(original.size() + 500);
    length = large.size();
    ASSERT_EQ(CommonUtilsPrivate::gzUnCompress(bytes(packed), packed.size(), large.data(), &length), 0);
    EXPECT_EQ(length, original.size());
}

// ---- Base64 ----------------------------------------------------------------------

TEST(Base64, KnownVectorsBothWays) {
    // The lengths 0 to 6 go through each kind of tail: one byte over gives "==", two give "=",
    // none gives no padding. The last pair brings in bytes above 0x7f and the character "/".
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe?>", "//4/Pg=="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(CommonUtils::base64Encrypt(plain), encoded);
        EXPECT_EQ(CommonUtils::base64Decrypt(encoded), plain);
    }
    // Long enough to show line wrapping: 3000 bytes become 3000 / 3 * 4 = 4000 characters, which
    // must come out as one line.
    const std::string long_ = compressibleText(3000);
    const std::string encoded = CommonUtils::base64Encrypt(long_);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(CommonUtils::base64Decrypt(encoded), long_);
}

TEST(Base64, DecodingStopsAtZeroAndRejectsWhatIsNotBase64) {
    EXPECT_EQ(CommonUtils::base64Decrypt("YQBi"), "a");  // "a\0b"
    // Missing padding, line breaks and spaces, the "-" of the URL alphabet, and "=" in the wrong
    // place or number. Several begin with a valid group such as "Zm9v", yet the result is empty
    // and not the part decoded so far.
    for (const char* bad : {"Zm9vYg", "Zm9vY", "Zm9v\nYmFy", "Zm9v YmE=", "Zm9v-mFy", "Zg=a", "=Zg=", "Zg===",
                            "Z===", "===="}) {
        EXPECT_EQ(CommonUtils::base64Decrypt(bad), "") << bad;
    }
}

// ---- MD5 -------------------------------------------------------------------------

TEST(Md5, Rfc1321TestSuite) {
    // The 62-character text leaves no room for the padding and length in its 64-byte block, and
    // the 80 digits fill more than one block, so both need a second one.
    const std::pair<std::string, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : suite) {
        EXPECT_EQ(MD5(text).toString(), hex) << text;
        EXPECT_EQ(MD5(text.data(), text.size()).toString(), hex) << text;
        // Fed in uneven pieces through one object.
        MD5 pieces;
        // Steps of 7 do not line up with the 64-byte blocks, so bytes have to be carried over
        // between calls: the 80 digits go in as 11 pieces of 7 and one of 3. The empty text gets
        // no update at all.
        for (std::size_t at = 0; at < text.size(); at += 7) pieces.update(text.substr(at, 7));
        EXPECT_EQ(pieces.toString(), hex) << text;
    }
}

TEST(Md5, DigestFinishesOnceAndResetStartsOver) {
    MD5 md5;
    md5.update(std::string("ab"));
    MD5 copy = md5;  // a copy carries on from the same state
    md5.update(std::string("c"));
    // Copied into a string right away, so that the comparison is between two results and not
    // between two pointers to the same bytes. Finishing a second time would add the padding again
    // and change the digest.
    const std::string first(reinterpret_cast<const char*>(md5.digest()), 16);
    const std::string second(reinterpret_cast<const char*>(md5.digest()), 16);
    EXPECT_EQ(first, second);
    EXPECT_EQ(MD5::bytesToHexString(md5.digest(), 16), "900150983cd24fb0d6963f7d28e17f72");
    md5.update(std::string("more"));  // no effect once finished
    EXPECT_EQ(md5.toString(), "900150983cd24fb0d6963f7d28e17f72");

    // The original has been finished in the meantime; the copy still stands at "ab", so adding "c"
    // gives the digest of "abc".
    copy.update(std::string("c"));
    EXPECT_EQ(copy.toString(), "900150983cd24fb0d6963f7d28e17f72");

    // Also lifts the finished state: the update after it counts again, and the result is the
    // digest of "a" alone.
    md5.reset();
    md5.update(std::string("a"));
    EXPECT_EQ(md5.toString(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(Md5, FileStreamAgreesWithMd5sum) {
    if (!haveTool("md5sum")) GTEST_SKIP() << "md5sum not installed";
    TempDir dir;
    writeFile(dir.path("avatar.png"), randomBytes(5 * 1024 + 3, 11));  // several 1024-byte blocks and a tail
    // md5sum prints the digest followed by the file name; cut keeps the 32 digits and ends the
    // line, hence the "\n" in the comparison below.
    ASSERT_TRUE(run("md5sum '" + dir.path("avatar.png") + "' | cut -c1-32 > '" + dir.path("sum") + "'"));
    // Binary mode, since a translated line ending in the random bytes would change the digest.
    std::ifstream in(dir.path("avatar.png"), std::ios::binary);
    const std::string ours = MD5(in).toString();
    EXPECT_EQ(ours + "\n", readFile(dir.path("sum")));
    EXPECT_EQ(ours.find_first_not_of("0123456789abcdef"), std::string::npos);
}
