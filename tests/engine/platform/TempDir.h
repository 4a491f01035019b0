// A fresh folder under the system temp folder, removed with its contents at
// the end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pebblix-test-XXXXXX").string();
        if (char* made = ::mkdtemp(tmpl.data())) _path = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with a trailing '/', or the folder joined with `rel`.
    std::string path(const std::string& rel = "") const { return _path + "/" + rel; }

    std::string write(const std::string& rel, const std::string& content) const {
        std::filesystem::path full = path(rel);
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full.string();
    }

private:
    std::string _path;
};
