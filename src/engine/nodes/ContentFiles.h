// How the node loaders find and read content files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Full path of a content file found through the search paths; empty when it
// is found nowhere.
std::string contentFullPath(const std::string& file);
// Whole contents of a file (full path); empty when it cannot be read.
std::vector<uint8_t> readContentFile(const std::string& fullPath);
// The folder part of a path, with its trailing slash; empty for a bare name.
std::string contentDirectoryOf(const std::string& path);

}  // namespace engine
