/*
 * Passes string-based store calls on to the InfoUtilsPrivate singleton, which does the loading,
 * encryption and writing. No state is kept here, so callers of either class see the same cached
 * dictionaries.
 */
#include "services/InfoUtils.h"

#include "engine/base/Value.h"
#include "services/InfoUtilsPrivate.h"

namespace VeskoLibrary {

std::string InfoUtils::stringForKey(const std::string& file, const std::string& key) {
    return InfoUtilsPrivate::getInstance()->stringForKey(file.c_str(), key.c_str());
}

// The pointers from c_str() carry no length, so a text with a zero byte inside is stored only up
// to that byte.
bool InfoUtils::setStringForKey(const std::string& file, const std::string& key, const std::string& text) {
    return InfoUtilsPrivate::getInstance()->setStringForKey(file.c_str(), key.c_str(), text.c_str());
}

engine::Value InfoUtils::valueForKey(const std::string& file, const std::string& key) {
    return InfoUtilsPrivate::getInstance()->valueForKey(file.c_str(), key.c_str());
}

bool InfoUtils::setValueForKey(const std::string& file, const std::string& key, const engine::Value& value) {
    return InfoUtilsPrivate::getInstance()->setValueForKey(file.c_str(), key.c_str(), value);
}

}  // namespace VeskoLibrary
