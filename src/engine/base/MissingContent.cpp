/*
 * Keeps one sorted set of names per kind, behind a mutex that each method after getInstance holds
 * for its whole body.
 */
#include "engine/base/MissingContent.h"

namespace engine {

MissingContent& MissingContent::getInstance() {
    static MissingContent instance;
    return instance;
}

void MissingContent::record(Kind kind, const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    // The first miss of a kind creates its set.
    _names[kind].insert(name);
}

std::vector<std::string> MissingContent::getNames(Kind kind) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _names.find(kind);
    if (it == _names.end()) return {};
    // A copy, so the caller can read it after the lock is gone.
    return {it->second.begin(), it->second.end()};
}

bool MissingContent::contains(Kind kind, const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _names.find(kind);
    return it != _names.end() && it->second.count(name) != 0;
}

void MissingContent::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _names.clear();
}

}  // namespace engine
