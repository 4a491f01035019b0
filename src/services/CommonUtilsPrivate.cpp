// Reading encrypted files, and the on/off flags kept in the info store.
#include "services/CommonUtilsPrivate.h"

#include <algorithm>
#include <limits>

#include "engine/platform/FileUtils.h"
#include "services/InfoUtilsPrivate.h"

namespace VeskoLibrary {

std::string CommonUtilsPrivate::getBinFileContents(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return {};
    }
    std::vector<uint8_t> data = engine::FileUtils::getInstance()->getDataFromFile(path);
    // Encrypted files are whole 16-byte blocks; anything else is not our data.
    if (data.empty() || data.size() % 16 != 0 ||
        data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    aesDecrypt(data.data(), static_cast<int>(data.size()));
    const auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return std::string(data.begin(), end);
}

bool CommonUtilsPrivate::getAvailable(const char* key) {
    return InfoUtilsPrivate::getInstance()->stringForKey("Base", key) != "0";
}

void CommonUtilsPrivate::setAvailable(const char* key, bool on) {
    InfoUtilsPrivate::getInstance()->setStringForKey("Base", key, on ? "1" : "0");
}

}  // namespace VeskoLibrary
