// Settings, level progress, identity and feature switches.
#include <algorithm>
#include <charconv>
#include <random>

#include "engine/base/CharConv.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Node.h"
#include "player/AssistantUtils.h"
#include "services/CommonUtils.h"
#include "services/InfoUtils.h"
#include "services/LoginUtils.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

const char* const kFile = "Base";

const char* const kSoundKey = "DDA25635-FD35-4BA1-B23E-51B3FE103554";
const char* const kMusicKey = "F4D11D68-74BD-4D81-823B-CC8B177867D6";
const char* const kNotificationKey = "A952F884-CED2-4EA5-B532-443F8D4826B3";
const char* const kSingleTapKey = "C2C5BF66-A099-44B6-BC77-647E4EB866BC";
const char* const kNowLevelKey = "E7A99881-2DDE-4D99-B66E-A8C60BFAA83C";
const char* const kLastPlayLevelKey = "E3546CA3-E324-4FFB-BD28-835C93834A46";
const char* const kUserCodeKey = "C97EDB65-AE6C-40D7-AB40-D00E5F49EE65";
const char* const kUserImageKey = "B061F3F0-19FD-4C88-A02F-23F7F4DF5653";
const char* const kUserNameKey = "C9D139B1-33EF-403C-A631-F369C3EE9F2C";
const char* const kGuestNameKey = "BCCFD160-57D6-4F7E-AFC3-E7B23522B49D";

struct FeatureSwitches {
    bool fullFunc = false;
    bool gameHongBao = true;
    bool inviteHongBao = true;
    bool gameSpin = true;
};
FeatureSwitches g_switches;

// 8 characters drawn uniformly from a-z0-9 with a minimal-standard generator
// seeded from the random device.
std::string makeGuestName() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr uint32_t kAlphabetSize = sizeof(kAlphabet) - 1;
    std::minstd_rand generator(engine::seams::readRandomDevice());
    // Outputs lie in [1, 2^31 - 2]; values past the last whole run of 36 are drawn again.
    constexpr uint32_t kOutputs = std::minstd_rand::max() - std::minstd_rand::min() + 1;
    constexpr uint32_t kLimit = kOutputs - kOutputs % kAlphabetSize;
    std::string name;
    while (name.size() < 8) {
        const uint32_t value = generator() - std::minstd_rand::min();
        if (value < kLimit) name.push_back(kAlphabet[value % kAlphabetSize]);
    }
    return name;
}

}  // namespace

// ---- stored values --------------------------------------------------------------

std::string AssistantUtils::readText(const char* key) { return VeskoLibrary::InfoUtils::stringForKey(kFile, key); }

bool AssistantUtils::writeText(const char* key, const std::string& text) {
    return VeskoLibrary::InfoUtils::setStringForKey(kFile, key, text);
}

int64_t AssistantUtils::readNumber(const char* key) {
    const std::string text = readText(key);
    int64_t value = 0;
    const auto [end, error] = engine::fromChars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

int64_t AssistantUtils::readNumber(const char* key, int64_t low, int64_t high) {
    return std::clamp(readNumber(key), low, high);
}

bool AssistantUtils::writeNumber(const char* key, int64_t value) { return writeText(key, std::to_string(value)); }

// ---- settings -----------------------------------------------------------------------

bool AssistantUtils::getSoundAvailable() { return VeskoLibrary::CommonUtils::getAvailable(kSoundKey); }
void AssistantUtils::setSoundAvailable(bool on) { VeskoLibrary::CommonUtils::setAvailable(kSoundKey, on); }
bool AssistantUtils::getMusicAvailable() { return VeskoLibrary::CommonUtils::getAvailable(kMusicKey); }
void AssistantUtils::setMusicAvailable(bool on) { VeskoLibrary::CommonUtils::setAvailable(kMusicKey, on); }
bool AssistantUtils::getNotificationAvailable() { return VeskoLibrary::CommonUtils::getAvailable(kNotificationKey); }
void AssistantUtils::setNotificationAvailable(bool on) {
    VeskoLibrary::CommonUtils::setAvailable(kNotificationKey, on);
}
bool AssistantUtils::isTapDouble() { return !VeskoLibrary::CommonUtils::getAvailable(kSingleTapKey); }
void AssistantUtils::setTapDouble(bool on) { VeskoLibrary::CommonUtils::setAvailable(kSingleTapKey, !on); }

void AssistantUtils::playClickSound() { VeskoAudioEngine::getInstance()->playEffect("click", 1.0f); }

// ---- levels -----------------------------------------------------------------------------

// Stored levels are read into the range the game can reach: a damaged or
// foreign number never wraps around or overflows into another level.
int AssistantUtils::getNowLevel() {
    return static_cast<int>(readNumber(kNowLevelKey, 0, getMaxLevel()));
}

bool AssistantUtils::levelPass() { return writeNumber(kNowLevelKey, std::min(getNowLevel() + 1, getMaxLevel())); }

int AssistantUtils::lastPlayLevel() {
    return static_cast<int>(readNumber(kLastPlayLevelKey, 0, getMaxLevel() - 1));
}

void AssistantUtils::setPlayLevel(int level) { writeNumber(kLastPlayLevelKey, level); }

// ---- identity ---------------------------------------------------------------------------

std::string AssistantUtils::getUserCode() { return readText(kUserCodeKey); }
void AssistantUtils::setUserCode(const std::string& code) { writeText(kUserCodeKey, code); }
std::string AssistantUtils::getUserImageUrl() { return readText(kUserImageKey); }
void AssistantUtils::setUserImage(const std::string& url) { writeText(kUserImageKey, url); }
void AssistantUtils::setUserName(const std::string& name) { writeText(kUserNameKey, name); }

std::string AssistantUtils::getUserName() {
    std::string name = readText(kUserNameKey);
    if (!name.empty()) return name;
    name = readText(kGuestNameKey);
    if (name.empty()) {
        name = makeGuestName();
        writeText(kGuestNameKey, name);
    }
    return name;
}

bool AssistantUtils::isLogin() {
    return g_switches.inviteHongBao && g_switches.fullFunc && VeskoLibrary::LoginUtils::available() &&
           !getUserCode().empty();
}

// ---- feature switches -------------------------------------------------------------------

bool AssistantUtils::isFullFunc() { return g_switches.fullFunc; }
void AssistantUtils::setFullFunc(bool on) { g_switches.fullFunc = on; }
bool AssistantUtils::canGameHongBaoFunc() { return g_switches.fullFunc && g_switches.gameHongBao; }
void AssistantUtils::setGameHongBaoFunc(bool on) { g_switches.gameHongBao = on; }
bool AssistantUtils::canInviteHongBaoFunc() { return g_switches.inviteHongBao; }
void AssistantUtils::setInviteHongBaoFunc(bool on) { g_switches.inviteHongBao = on; }
bool AssistantUtils::canInvite() {
    return g_switches.inviteHongBao && g_switches.fullFunc && VeskoLibrary::LoginUtils::available();
}
bool AssistantUtils::canGameSpinFunc() { return g_switches.fullFunc && g_switches.gameSpin; }
void AssistantUtils::setGameSpinFunc(bool on) { g_switches.gameSpin = on; }
void AssistantUtils::resetFeatureSwitches() { g_switches = FeatureSwitches{}; }

// ---- node helpers ------------------------------------------------------------------------

engine::Node* AssistantUtils::seekNodeByName(engine::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->getName() == name) return node;
    for (engine::Node* child : node->getChildren()) {
        if (engine::Node* found = seekNodeByName(child, name)) return found;
    }
    return nullptr;
}
