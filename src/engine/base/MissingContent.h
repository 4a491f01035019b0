// Process-wide record of content that was asked for and not found.
//
// Every loader of the engine records its misses here, by kind, so that tests
// and tools can list what the game wanted but the shipped content lacks.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace engine {

class MissingContent {
public:
    enum class Kind { SpriteFrame, TextureFile, Font, AnimationFile, ParticleFile, Sound, StringKey };

    static MissingContent& getInstance();

    // Records one miss; a name is recorded once per kind.
    void record(Kind kind, const std::string& name);
    // Names recorded for a kind, in sorted order.
    std::vector<std::string> getNames(Kind kind) const;
    bool contains(Kind kind, const std::string& name) const;
    void clear();

private:
    MissingContent() = default;
    mutable std::mutex _mutex;
    std::map<Kind, std::set<std::string>> _names;
};

}  // namespace engine
