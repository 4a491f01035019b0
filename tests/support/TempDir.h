// A fresh folder for the files of one test, removed with its contents when the
// object goes, and whole-file reads and writes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testsupport {

// Writes the bytes as the whole file, making its folders first.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
public:
    // A new folder named `prefix` and six random characters inside `base`.
    // Throws when the folder cannot be made, which fails the test at once.
    explicit TempDir(const std::string& prefix = "pebblix-test",
                     const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
        _root = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing '/'.
    const std::string& root() const { return _root; }
    // The folder with a trailing '/', or the folder joined with `rel`.
    std::string path(const std::string& rel = "") const { return _root + "/" + rel; }

    // Writes the file at `rel` (making its folders) and returns its full path.
    std::string write(const std::string& rel, const std::string& content) const {
        writeFile(path(rel), content);
        return path(rel);
    }
    std::string read(const std::string& rel) const { return readFile(path(rel)); }

private:
    std::string _root;
};

}  // namespace testsupport
