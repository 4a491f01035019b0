// pebblix-levelc: turns level maps (TMX text) into the encrypted level files the game reads.
//
//   pebblix-levelc OUT_DIR MAP.tmx [MAP.tmx ...]
//
// Each MAP is written to OUT_DIR/<file name of MAP>.bin: the map's bytes, zero-padded to whole 16-byte
// blocks, encrypted in place with the resource cipher of the build. The game decrypts the file and reads
// the text up to its first zero byte, so a map that itself holds a zero byte is refused. Output files are
// replaced atomically (written beside the target, flushed, then renamed).

#include "engine/platform/FileUtils.h"
#include "services/CommonUtilsPrivate.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Returns an error text, empty on success.
std::string compileOne(const fs::path& input, const fs::path& outDir) {
    std::string data;
    if (!readFile(input, data)) {
        return "cannot read the file";
    }
    if (data.empty()) {
        return "the file is empty";
    }
    if (data.find('\0') != std::string::npos) {
        return "the file holds a zero byte, the game would cut the map there";
    }
    if (data.size() > static_cast<std::size_t>(1 << 30)) {
        return "the file is too large";
    }
    fs::path output = outDir / input.filename();
    output += ".bin";
    const std::string bytes = VeskoLibrary::CommonUtilsPrivate::encryptBinFileContents(data);
    if (!engine::FileUtils::getInstance()->writeStringToFile(bytes, fs::absolute(output).string())) {
        return "cannot write " + output.string();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR MAP.tmx [MAP.tmx ...]\n", argc > 0 ? argv[0] : "pebblix-levelc");
        return 2;
    }
    fs::path outDir = argv[1];
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir)) {
        std::fprintf(stderr, "pebblix-levelc: cannot create the folder %s\n", outDir.string().c_str());
        return 1;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        std::string error = compileOne(argv[i], outDir);
        if (!error.empty()) {
            std::fprintf(stderr, "pebblix-levelc: %s: %s\n", argv[i], error.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
