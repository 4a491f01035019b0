/*
 * Tests the key-value store that InfoUtils offers by file name and key, both in memory and as
 * property list files on disk. Text written with setStringForKey is encrypted and Base64-encoded,
 * while setValueForKey stores a value as given. Many tests write, call restart() and read again,
 * so that the result has to come from the file and not from memory. Two tests check the files from
 * outside with python3, one of them with openssl as well, and are skipped where the tools are
 * absent. The on/off flags of CommonUtils are tested here too, because they are kept as text in
 * the Base file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "ServicesTestSupport.h"
#include "StoreFixture.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "services/CommonUtils.h"
#include "services/InfoUtils.h"
#include "services/InfoUtilsPrivate.h"

using VeskoLibrary::CommonUtils;
using VeskoLibrary::InfoUtils;
using VeskoLibrary::InfoUtilsPrivate;
using namespace servicestest;

namespace {

const char* const kKeyA = "6F1C2A7E-0B4D-4E59-9A3C-2D8E1F0B7C11";
const char* const kKeyB = "A93D5E20-71C8-4F0A-B6E2-5C4D3B2A1908";
const char* const kKeyC = "0E7B9C44-2F1A-4D6B-8C3E-9A5F7D1E2B30";

// Adds to the store fixture two readers that do not go through the store's own code.
// readWithPlistlib must run first, since opensslPlainText works on the .bin files it leaves in the
// scratch folder.
class InfoStore : public StoreFixture {
protected:
    // Reads a store file with Python's plistlib: key -> Python type name. Every
    // string value is Base64-decoded (strictly) into <scratch>/<key>.bin.
    std::map<std::string, std::string> readWithPlistlib(const std::string& file) {
        const std::string script = scratch.path("read.py");
        writeFile(script,
                  "import base64, os, plistlib, sys\n"
                  "with open(sys.argv[1], 'rb') as f:\n"
                  "    d = plistlib.load(f)\n"
                  "with open(sys.argv[3], 'w') as out:\n"
                  "    for k, v in sorted(d.items()):\n"
                  "        out.write(k + ' ' + type(v).__name__ + '\\n')\n"
                  "        if isinstance(v, str):\n"
                  "            with open(os.path.join(sys.argv[2], k + '.bin'), 'wb') as b:\n"
                  "                b.write(base64.b64decode(v, validate=True))\n");
        std::map<std::string, std::string> types;
        // The script receives the store file, the folder for the decoded values and the file for
        // the type list, in that order. A string that is not strict Base64 raises an exception in
        // Python, so the exit status is not zero and run() gives false. The helper therefore suits
        // only files whose strings are all encrypted ones.
        if (!run("python3 '" + script + "' '" + storePath(file) + "' '" + scratch.root() + "' '" +
                 scratch.path("types") + "'")) {
            // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on
            // with an empty map. A caller that uses at() on it gets an exception unless it checks
            // the size first.
            ADD_FAILURE() << "plistlib could not read " << storePath(file);
            return types;
        }
        // Each line holds a key and a type parted by a space, which works because the keys used
        // here contain no white space.
        std::istringstream lines(readFile(scratch.path("types")));
        std::string key, type;
        while (lines >> key >> type) types[key] = type;
        return types;
    }

    // openssl's decryption of the value that plistlib found under the key, up to
    // the zero padding.
    std::string opensslPlainText(const std::string& key) {
        if (!opensslCipher(false, scratch.path(key + ".bin"), scratch.path(key + ".plain"))) return "<openssl failed>";
        std::string plain = readFile(scratch.path(key + ".plain"));
        // Cipher blocks are 16 bytes and short text is filled up with zero bytes: "42" comes back
        // as 2 characters and 14 zeros, and the cut leaves "42". Where no zero byte is found, find
        // gives npos and substr keeps the whole text.
        return plain.substr(0, plain.find('\0'));
    }

    // Apart from the store's folder, so that the script, its output and the decoded values do not
    // mix with the store files.
    TempDir scratch;
};

}  // namespace

TEST_F(InfoStore, ReadingANeverWrittenFileCreatesNothing) {
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "");
    EXPECT_TRUE(InfoUtils::valueForKey("Base", kKeyA).isNull());
    // Checked after both reads, since a read that saved an empty store would leave a file here.
    EXPECT_FALSE(std::filesystem::exists(storePath("Base")));
    // The short name used by callers is not the file's name: "Base" becomes "VeskoGameBase".
    const InfoUtilsPrivate::Info& info = InfoUtilsPrivate::getInstance()->getInfo("Base");
    EXPECT_EQ(info.name, "VeskoGameBase");
    EXPECT_EQ(info.fullPath, storePath("Base"));
}

TEST_F(InfoStore, TextValuesAreStoredEncryptedAndReadByTheReferenceTools) {
    if (!haveTool("python3") || !haveTool("openssl")) GTEST_SKIP() << "python3 and openssl needed";
    // The lengths are 2, 11 and 42 characters, so the first two fit in one 16-byte block and the
    // last needs three.
    const std::map<std::string, std::string> stored = {
        {kKeyA, "42"}, {kKeyB, "1234.500000"}, {kKeyC, "0123456789abcdef, then more than one block"}};
    for (const auto& [key, text] : stored) ASSERT_TRUE(InfoUtils::setStringForKey("Base", key, text));

    const auto types = readWithPlistlib("Base");
    // This has to stop the test on a mismatch, because the at() below throws for a key that is not
    // in the map.
    ASSERT_EQ(types.size(), stored.size());
    for (const auto& [key, text] : stored) {
        EXPECT_EQ(types.at(key), "str");
        // Compares the bytes after Base64 decoding, so text that was merely encoded and not
        // encrypted would fail here.
        EXPECT_NE(readFile(scratch.path(key + ".bin")), text);
        EXPECT_EQ(opensslPlainText(key), text);
        EXPECT_EQ(InfoUtils::stringForKey("Base", key), text);
    }
    // valueForKey hands out the stored cipher text without decrypting it. Comparing it with a
    // second encryption works because the key and the initial vector are fixed, so equal text
    // gives equal cipher text.
    EXPECT_EQ(InfoUtils::valueForKey("Base", kKeyA).asString(), CommonUtils::encrypt("42"));
}

TEST_F(InfoStore, ValuesSurviveARestart) {
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyA, "42"));
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyB, ""));
    ASSERT_TRUE(InfoUtils::setValueForKey("Course", kKeyA, engine::Value(true)));
    ASSERT_TRUE(InfoUtils::setValueForKey("Course", kKeyB, engine::Value(7)));
    restart();
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "42");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyB), "");
    EXPECT_EQ(InfoUtils::valueForKey("Base", kKeyB), engine::Value(""));
    EXPECT_EQ(InfoUtils::valueForKey("Course", kKeyA), engine::Value(true));
    EXPECT_EQ(InfoUtils::valueForKey("Course", kKeyB), engine::Value(7));
    // The file exists by now, but a key that was not written still reads as null, not as false or
    // 0.
    EXPECT_TRUE(InfoUtils::valueForKey("Course", kKeyC).isNull());
}

TEST_F(InfoStore, PlainValuesAreStoredAsGiven) {
    if (!haveTool("python3")) GTEST_SKIP() << "python3 needed";
    ASSERT_TRUE(InfoUtils::setValueForKey("Course", kKeyA, engine::Value(true)));
    ASSERT_TRUE(InfoUtils::setValueForKey("Course", kKeyB, engine::Value(false)));
    ASSERT_TRUE(InfoUtils::setValueForKey("Course", kKeyC, engine::Value(3)));
    // Only booleans and a number were stored, so the script has no string to decode. The types
    // must stay apart in the file: true may not turn into 1, nor 3 into text.
    const auto types = readWithPlistlib("Course");
    EXPECT_EQ(types.at(kKeyA), "bool");
    EXPECT_EQ(types.at(kKeyB), "bool");
    EXPECT_EQ(types.at(kKeyC), "int");
}

TEST_F(InfoStore, WritingOneKeyKeepsEveryOtherKey) {
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyA, "first"));
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyB, "second"));
    ASSERT_TRUE(InfoUtils::setValueForKey("Base", kKeyC, engine::Value(true)));
    ASSERT_TRUE(InfoUtils::setStringForKey("Course", kKeyA, "other file"));
    restart();
    // The first write after a restart. The store has to load the file before it saves, or the new
    // file would hold this key alone.
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyB, "changed"));
    restart();
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "first");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyB), "changed");
    EXPECT_EQ(InfoUtils::valueForKey("Base", kKeyC), engine::Value(true));
    // The same key was written to both files, and each file keeps its own value for it.
    EXPECT_EQ(InfoUtils::stringForKey("Course", kKeyA), "other file");
    // Counts the entries in the file itself: the second write to kKeyB replaced the entry and did
    // not add a fourth.
    EXPECT_EQ(engine::FileUtils::getInstance()->getValueMapFromFile(storePath("Base")).size(), 3u);
}

TEST_F(InfoStore, StoredTextThatIsNotCipherText) {
    // Text in clear where cipher text belongs is not the Base64 of whole blocks
    // and reads as empty; Base64 of the wrong bytes reads as what they decrypt to.
    ASSERT_TRUE(InfoUtils::setValueForKey("Base", kKeyA, engine::Value("42")));
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "");
    // Sixteen letters fill exactly one cipher block, so this value has the right shape and gets as
    // far as decryption.
    const std::string foreign = CommonUtils::base64Encrypt("ABCDEFGHIJKLMNOP");
    ASSERT_TRUE(InfoUtils::setValueForKey("Base", kKeyB, engine::Value(foreign)));
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyB), CommonUtils::decrypt(foreign));
    EXPECT_NE(InfoUtils::stringForKey("Base", kKeyB), "ABCDEFGHIJKLMNOP");
}

TEST_F(InfoStore, FailedWriteReturnsFalseAndKeepsTheValueInMemory) {
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyA, "before"));
    // A writable folder that is a regular file: no write can succeed, even as root.
    const std::string notAFolder = scratch.path("plain-file");
    writeFile(notAFolder, "x");
    // The path changes before the restart, so that the store starts afresh with the folder it
    // cannot write to.
    engine::FileUtils::getInstance()->setWritablePath(notAFolder);
    restart();

    // The result speaks of the disk only. The new value is already in memory when the write fails,
    // which the reads below show.
    EXPECT_FALSE(InfoUtils::setStringForKey("Base", kKeyA, "after"));
    EXPECT_FALSE(InfoUtils::setValueForKey("Course", kKeyA, engine::Value(true)));
    EXPECT_FALSE(InfoUtilsPrivate::getInstance()->clearFile("Course"));
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "after");
    EXPECT_EQ(InfoUtils::valueForKey("Course", kKeyA), engine::Value());  // cleared in memory
    EXPECT_EQ(readFile(notAFolder), "x");

    // The earlier folder still holds the last good write.
    engine::FileUtils::getInstance()->setWritablePath(writable.root());
    restart();
    // "after" existed only in memory and is gone with the restart.
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "before");
}

TEST_F(InfoStore, ClearFileWritesAnEmptyDictionary) {
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyA, "x"));
    ASSERT_TRUE(InfoUtilsPrivate::getInstance()->clearFile("Base"));
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "");
    restart();
    // Clearing empties the file but does not delete it, unlike a store that was never written.
    EXPECT_TRUE(std::filesystem::exists(storePath("Base")));
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "");
}

TEST_F(InfoStore, OnOffFlags) {
    EXPECT_TRUE(CommonUtils::getAvailable(kKeyA));  // never set
    CommonUtils::setAvailable(kKeyA, false);
    EXPECT_FALSE(CommonUtils::getAvailable(kKeyA));
    // The flag goes through the same encrypted text as other strings: "0" for off and "1" for on.
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "0");
    restart();
    EXPECT_FALSE(CommonUtils::getAvailable(kKeyA));
    CommonUtils::setAvailable(kKeyA, true);
    EXPECT_EQ(InfoUtils::stringForKey("Base", kKeyA), "1");
    EXPECT_TRUE(CommonUtils::getAvailable(kKeyA));

    // Only the exact text "0" means off. It is compared as text, not as a number, so "00" and " 0"
    // count as on, and so does "false".
    for (const char* text : {"00", "1", "", " 0", "false"}) {
        ASSERT_TRUE(InfoUtils::setStringForKey("Base", kKeyB, text));
        EXPECT_TRUE(CommonUtils::getAvailable(kKeyB)) << '"' << text << '"';
    }
}
