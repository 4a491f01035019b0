/*
 * Gives the rest of the program std::string versions of the cipher, Base64, file and flag
 * functions of CommonUtilsPrivate, which does the actual work, and adds a few text and bit helpers
 * of its own. Strings mostly cross over as C strings, so they end at their first zero byte. The
 * device operations at the end are empty or return fixed values.
 */
#include "services/CommonUtils.h"

#include <climits>

#include "services/CommonUtilsPrivate.h"

namespace VeskoLibrary {

std::string CommonUtils::encrypt(const std::string& text) { return CommonUtilsPrivate::encrypt(text.c_str()); }

std::string CommonUtils::decrypt(const std::string& base64) { return CommonUtilsPrivate::decrypt(base64.c_str()); }

std::string CommonUtils::getBinFileContents(const std::string& path) {
    return CommonUtilsPrivate::getBinFileContents(path.c_str());
}

std::string CommonUtils::base64Encrypt(const std::string& text) {
    // Passes the size along, so zero bytes inside the text are encoded too, unlike in encrypt();
    // base64Decrypt() still cuts its result at the first one.
    return CommonUtilsPrivate::base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string CommonUtils::base64Decrypt(const std::string& text) {
    std::string bytes;
    if (!CommonUtilsPrivate::base64Decode(text.c_str(), bytes)) {
        return {};
    }
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

bool CommonUtils::getAvailable(const std::string& key) { return CommonUtilsPrivate::getAvailable(key.c_str()); }

void CommonUtils::setAvailable(const std::string& key, bool on) {
    CommonUtilsPrivate::setAvailable(key.c_str(), on);
}

std::string CommonUtils::getSystemFont(SystemFontWeight weight) {
    switch (weight) {
        case SystemFontWeightThin: return "PingFangSC-Thin";
        case SystemFontWeightLight: return "PingFangSC-Light";
        case SystemFontWeightRegular: return "PingFangSC-Regular";
        case SystemFontWeightMedium: return "PingFangSC-Medium";
        case SystemFontWeightSemibold: return "PingFangSC-Semibold";
        // Covers Ultralight as well as values outside the enum.
        default: return "PingFangSC-Ultralight";
    }
}

void CommonUtils::stringReplace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    std::string::size_type at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Skips the inserted text, or a replacement containing from would be found again forever:
        // "a" to "aa" turns "aba" into "aabaa" and stops.
        at += to.size();
    }
}

std::vector<bool> CommonUtils::convertNumToBoolVector(unsigned int n) {
    std::vector<bool> bits;
    // Lowest bit first: 6 gives false, true, true, which convertBoolVectorToNum turns back into 2
    // + 4 = 6.
    for (; n != 0; n >>= 1) {
        bits.push_back((n & 1u) != 0);
    }
    return bits;
}

unsigned int CommonUtils::convertBoolVectorToNum(const std::vector<bool>& bits) {
    unsigned int n = 0;
    const std::size_t width = sizeof n * CHAR_BIT;
    // The width limit also keeps the shift below defined, since shifting by the full width or more
    // is not.
    for (std::size_t i = 0; i < bits.size() && i < width; ++i) {
        if (bits[i]) {
            n |= 1u << i;
        }
    }
    return n;
}

std::string CommonUtils::getDeviceName() { return {}; }

std::string CommonUtils::toSystemDate(long) { return {}; }

void CommonUtils::vibrate(bool) {}

void CommonUtils::keepScreen(bool) {}

void CommonUtils::showLeaderboard(int) {}

void CommonUtils::saveToLeaderboard(int, long) {}

void CommonUtils::feedback() {}

bool CommonUtils::canFeedback() { return false; }

void CommonUtils::scheduleLocalNotification(const std::vector<std::string>&) {}

}  // namespace VeskoLibrary
