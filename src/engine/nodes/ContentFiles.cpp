#include "engine/nodes/ContentFiles.h"

#include <fstream>
#include <iterator>

namespace engine {

std::string contentFullPath(const std::string& file) { return file; }

std::vector<uint8_t> readContentFile(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string contentDirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace engine
