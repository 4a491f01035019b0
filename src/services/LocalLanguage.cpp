#include "services/LocalLanguage.h"

#include "services/LocalLanguagePrivate.h"

namespace VeskoLibrary {

std::string LocalLanguage::localizedString(const std::string& key) {
    return LocalLanguagePrivate::getInstance()->localizedString(key);
}

bool LocalLanguage::isChinese() { return LocalLanguagePrivate::getInstance()->isChinese(); }

}  // namespace VeskoLibrary
