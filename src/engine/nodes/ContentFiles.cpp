/*
 * Wraps the file utilities so that an empty name gives an empty path, and an empty path gives
 * empty data, without asking them.
 */
#include "engine/nodes/ContentFiles.h"

#include "engine/platform/FileUtils.h"

namespace engine {

std::string contentFullPath(const std::string& file) {
    if (file.empty()) return {};
    return FileUtils::getInstance()->fullPathForFilename(file);
}

std::vector<uint8_t> readContentFile(const std::string& fullPath) {
    if (fullPath.empty()) return {};
    return FileUtils::getInstance()->getDataFromFile(fullPath);
}

std::string contentDirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    // The slash is kept for direct joining: fonts/a.fnt gives fonts/, and a.fnt gives an empty
    // string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace engine
