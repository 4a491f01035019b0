// Property lists checked against Python's plistlib, the reference reader and
// writer of the format.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "support/TempDir.h"

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using testsupport::TempDir;

namespace {

struct PythonRun {
    // As pclose returns it: a wait status and not a plain exit code. 0 means a normal exit with
    // code 0, and -1 that the program could not be started or waited for.
    int status;
    // Standard output and error output together, so that a Python traceback shows in the failure
    // message.
    std::string output;
};

// Runs a Python program (given as a file) with one argument.
PythonRun runPython(const TempDir& dir, const std::string& program, const std::string& arg) {
    const std::string script = dir.write("check.py", program);
    // The single quotes protect spaces in the paths, but a path with a single quote in it would
    // break the command.
    const std::string cmd = "python3 '" + script + "' '" + arg + "' 2>&1";
    PythonRun run{-1, ""};
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
    // Comes after the pipe is read to its end. Closing it earlier could cut off a program that is
    // still printing.
    run.status = ::pclose(pipe);
    return run;
}

// One value of every kind the format has, as the engine holds it ...
ValueMap everyKind() {
    // Must be kept in step with the Python table below, entry by entry. Some entries are traps for
    // a writer: the key of a single space, blank text that a reader might trim, the CR that has to
    // be escaped to survive XML, and 0.1f, which must be written as 0.1 and not with the digits it
    // gains as a double.
    return ValueMap{
        {"text", Value("a < b & c > d \"q\" 'x'\n\ttab \xe4\xb8\xad\xe6\x96\x87")},
        {"empty", Value("")},
        {"blank", Value("  \n\t ")},
        {" ", Value(" padded ")},
        {"cr", Value("line\r\nnext")},
        {"int", Value(-42)},
        {"zero", Value(0)},
        {"double", Value(2.5)},
        {"float", Value(0.1f)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"data", Value::fromData(std::string("\x00\xff\x10pebble", 9))},
        {"date", Value::fromDate("2024-03-05T06:07:08Z")},
        {"list", Value(ValueVector{Value(1), Value("two"), Value(ValueVector{}), Value(ValueMap{})})},
        {"dict", Value(ValueMap{{"inner", Value(ValueMap{{"k", Value(7)}})}})},
        {"k&<key>", Value("escaped key")},
    };
}

// ... and the same as Python sees it.
const char* kEveryKindInPython = R"PY(
import datetime, plistlib, sys
expected = {
    "text": "a < b & c > d \"q\" 'x'\n\ttab \u4e2d\u6587",
    "empty": "",
    "blank": "  \n\t ",
    " ": " padded ",
    "cr": "line\r\nnext",
    "int": -42,
    "zero": 0,
    "double": 2.5,
    "float": 0.1,
    "yes": True,
    "no": False,
    "data": b"\x00\xff\x10pebble",
    "date": datetime.datetime(2024, 3, 5, 6, 7, 8),
    "list": [1, "two", [], {}],
    "dict": {"inner": {"k": 7}},
    "k&<key>": "escaped key",
}
)PY";

TEST(Plist, PythonReadsWhatWeWrite) {
    TempDir dir;
    const std::string path = dir.path("written.plist");
    ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(everyKind(), path));

    // Goes through the keys of both sides, so a missing entry fails as well as an extra one. Types
    // are compared too, because in Python 1 equals True and 0 equals False, and an integer written
    // as a boolean would slip through.
    const std::string program = std::string(kEveryKindInPython) + R"PY(
with open(sys.argv[1], "rb") as f:
    got = plistlib.load(f)
for key in sorted(set(got) | set(expected)):
    if got.get(key) != expected.get(key) or type(got.get(key)) != type(expected.get(key)):
        print("mismatch", repr(key), repr(got.get(key)), repr(expected.get(key)))
        sys.exit(1)
print("same")
)PY";
    PythonRun run = runPython(dir, program, path);
    EXPECT_EQ(run.status, 0) << run.output;
    // Error output is mixed in, so even a warning from Python would fail this check.
    EXPECT_EQ(run.output, "same\n");
}

TEST(Plist, WeReadWhatPythonWrites) {
    TempDir dir;
    const std::string path = dir.path("python.plist");
    // Adds two entries that everyKind lacks: 2 to the power of 40, too large for a 32-bit int, and
    // a dictionary inside an array.
    const std::string program = std::string(kEveryKindInPython) + R"PY(
expected["big"] = 2**40
expected["top"] = [{"a": 1}]
with open(sys.argv[1], "wb") as f:
    plistlib.dump(expected, f, sort_keys=False)
)PY";
    PythonRun run = runPython(dir, program, path);
    // Without the file from Python there is nothing to compare, so the test ends here and shows
    // what Python printed.
    ASSERT_EQ(run.status, 0) << run.output;

    ValueMap got = FileUtils::getInstance()->getValueMapFromFile(path);
    // Starts from the engine's own table and then changes the entries that cannot come back from
    // Python in the same form.
    ValueMap want = everyKind();
    want["float"] = Value(0.1);  // Python has only doubles
    want["cr"] = Value("line\nnext");  // Python writes a raw CR, which XML reads as a line end
    want["big"] = Value(1099511627776.0);  // beyond an int: kept as a double
    want["top"] = Value(ValueVector{Value(ValueMap{{"a", Value(1)}})});
    for (const auto& [key, value] : want) {
        SCOPED_TRACE(key);
        // Has to stop the test, because at() throws on a key that is not there.
        ASSERT_EQ(got.count(key), 1u);
        EXPECT_EQ(got.at(key), value) << got.at(key).asString();
    }
    // The loop looks only for the wanted keys, so the sizes reveal any entry too many.
    EXPECT_EQ(got.size(), want.size());

    // And what we write back is what Python wrote.
    ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(got, path));
    EXPECT_EQ(FileUtils::getInstance()->getValueMapFromFile(path), got);
}

TEST(Plist, DamagedOrMissingFilesReadAsEmpty) {
    TempDir dir;
    const std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    // A single bad entry voids the whole result, as with the number 12x or a key without a value;
    // nothing is rescued from the rest. The last case is sound as a list, but has an array where a
    // dictionary is asked for.
    const char* damaged[] = {
        "",
        "not xml at all",
        "\x00\x01\x02garbage",
        "<plist version=\"1.0\"><dict><key>a</key><string>cut off",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><dict><key>n</key><integer>12x</integer></dict></plist>",
        "<plist><dict><key>r</key><real>abc</real></dict></plist>",
        "<plist><dict><key>d</key><data>!!notbase64!!</data></dict></plist>",
        "<plist><dict><key>u</key><unknown/></dict></plist>",
        "<plist></plist>",
        "<plist><array><string>an array, not a dictionary</string></array></plist>",
    };
    auto* fu = FileUtils::getInstance();
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        const std::string path = dir.write("damaged.plist", text);
        EXPECT_TRUE(fu->getValueMapFromFile(path).empty());
        // The same text is read from memory as well, so both ways into the reader must refuse it.
        EXPECT_TRUE(fu->getValueMapFromData(text).empty());
    }
    // Deep nesting is refused, not followed to a stack overflow.
    std::string deep = header;
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    EXPECT_TRUE(fu->getValueMapFromData(deep).empty());
    // An array at the top is what this reader expects, so here the refusal cannot be due to the
    // kind of the outermost element.
    EXPECT_TRUE(fu->getValueVectorFromData(deep).empty());

    EXPECT_TRUE(fu->getValueMapFromFile(dir.path("missing.plist")).empty());

    // The next write replaces a damaged file.
    const std::string path = dir.write("damaged.plist", "junk");
    // Writing must not depend on the old content being readable, or a damaged file could never be
    // replaced.
    ASSERT_TRUE(fu->writeValueMapToFile({{"k", Value("v")}}, path));
    EXPECT_EQ(fu->getValueMapFromFile(path).at("k").asString(), "v");
}

TEST(Plist, ArraysAtTheTopLevel) {
    TempDir dir;
    auto* fu = FileUtils::getInstance();
    const std::string path = dir.path("list.plist");
    // The null stands last, so leaving it out does not move the other two and they can be checked
    // by index. 2.25 has an exact binary form and can be compared for equality.
    ValueVector list{Value(1), Value(ValueMap{{"x", Value(2.25)}}), Value::Null};
    ASSERT_TRUE(fu->writeValueVectorToFile(list, path));
    ValueVector back = fu->getValueVectorFromFile(path);
    ASSERT_EQ(back.size(), 2u) << "a null value has no place in the format and is left out";
    EXPECT_EQ(back[0], Value(1));
    EXPECT_EQ(back[1].asValueMap().at("x"), Value(2.25));
    // The file is sound, but asking for a dictionary when the top is an array gives an empty one.
    EXPECT_TRUE(fu->getValueMapFromFile(path).empty());
}

}  // namespace
