// The props catalogue.
#include "props/PropsInfo.h"

#include "services/LocalLanguage.h"

namespace {

// Holds only pointers to string literals, so the table can be constexpr and no entry owns memory.
struct Entry {
    PropsType type;
    const char* word;   // the name key without its "Props" prefix
    const char* big;    // dialog picture
    const char* small;  // bar picture
};

// Serves both as the picture of None and as the bar picture of props that have none of their own.
constexpr const char* kPlaceholder = "common-bg2.png";

// A prop missing here has neither picture nor name. The first matching row wins, so a type belongs
// in one row only.
constexpr Entry kCatalogue[] = {
    {PropsType::Anchor, "Anchor", "buy-props-anchor.png", "game-props-anchor.png"},
    {PropsType::Net, "Net", "buy-props-net.png", "game-props-net.png"},
    {PropsType::Magic, "Magic", "buy-props-magic.png", "game-props-magic.png"},
    {PropsType::Force, "Force", "buy-props-exchange.png", "game-props-exchange.png"},
    {PropsType::Shuffle, "Shuffle", "buy-props-reset.png", "game-props-reset.png"},
    {PropsType::AddStep, "AddStep", "buy-props-+5.png", kPlaceholder},
    {PropsType::Double, "Double", "buy-props-double.png", kPlaceholder},
    {PropsType::Defibrillator, "Defibrillator", "buy-props-elect.png", kPlaceholder},
    {PropsType::Sonar, "Sonar", "buy-props-sonar.png", kPlaceholder},
    {PropsType::Depressant, "Depressant", "buy-props-antidote.png", kPlaceholder},
    {PropsType::Torch, "Torch", "buy-props-fire.png", kPlaceholder},
    {PropsType::Hammer, "Hammer", "buy-props-hammer.png", kPlaceholder},
    {PropsType::Incubator, "Incubator", "buy-props-incubator.png", kPlaceholder},
    {PropsType::Shovel, "Shovel", "buy-props-shovel.png", kPlaceholder},
    {PropsType::Somnifacient, "Somnifacient", "buy-props-pill.png", kPlaceholder},
    {PropsType::Spongia, "Spongia", "buy-props-spongia.png", kPlaceholder},
    {PropsType::Psychedelic, "Psychedelic", "buy-props-shell.png", kPlaceholder},
    {PropsType::Sucker, "Sucker", "buy-props-sucker.png", kPlaceholder},
    {PropsType::Weeder, "Weeder", "buy-props-weeder.png", kPlaceholder},
};

// The pointer leads into the static table and stays valid for the whole run. None has no row and
// gives null.
const Entry* find(PropsType type) {
    for (const Entry& entry : kCatalogue) {
        if (entry.type == type) return &entry;
    }
    return nullptr;
}

std::string localized(const std::string& key) {
    return key.empty() ? std::string() : VeskoLibrary::LocalLanguage::localizedString(key);
}

}  // namespace

std::string PropsInfo::getSpriteName(PropsType type, PropsSize size) {
    // Checked before the type, so None with an unknown size gives an empty name and not the
    // placeholder.
    if (size != PropsSize::Big && size != PropsSize::Small) return {};
    // Has to come before the search, which would find no row for None and return an empty name.
    if (type == PropsType::None) return kPlaceholder;
    const Entry* entry = find(type);
    if (entry == nullptr) return {};
    return size == PropsSize::Big ? entry->big : entry->small;
}

std::string PropsInfo::getNameKey(PropsType type) {
    const Entry* entry = find(type);
    // The key follows the word column and not the picture names: Force gives "PropsForce", though
    // its pictures say "exchange".
    return entry == nullptr ? std::string() : std::string("Props") + entry->word;
}

std::string PropsInfo::getName(PropsType type) { return localized(getNameKey(type)); }

std::string PropsInfo::getIntro(PropsType type) {
    const std::string key = getNameKey(type);
    // The key is tested before the suffix is added. Otherwise an unknown prop would yield the key
    // "Intro", which is not empty and would pass the check in localized. Net gives
    // "PropsNetIntro".
    return key.empty() ? std::string() : localized(key + "Intro");
}
