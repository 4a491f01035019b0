// Sound as the game tests want it: a fresh headless backend whose record a
// test can read, effects switched on, and a processor clock that moves a whole
// second between any two readings, so no one-by-one effect is ever held back
// and every sound the game asks for is heard. Everything is put back when the
// object goes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Seams.h"
#include "services/audio/VeskoAudioEngine.h"
#include "support/HeadlessAudio.h"

namespace testsupport {

class GameAudio {
public:
    GameAudio() {
        engine::seams::setProcessorClock([this] { return _clockMicros += 1000000; });
        VeskoAudioEngine::getInstance()->setEffectsEnable(true);
        VeskoAudioEngine::getInstance()->stopAllEffects();
    }
    ~GameAudio() { engine::seams::setProcessorClock({}); }
    GameAudio(const GameAudio&) = delete;
    GameAudio& operator=(const GameAudio&) = delete;

    engine::HeadlessAudioBackend* backend() const { return _headless.backend(); }

    // The effects played since the last call, by name without ".mp3".
    std::vector<std::string> takeEffects() const {
        std::vector<std::string> names;
        for (const auto& call : backend()->takeCalls()) {
            if (call.kind != engine::AudioCall::Kind::PlayEffect) continue;
            names.push_back(call.file.substr(0, call.file.size() - 4));
        }
        return names;
    }

private:
    HeadlessAudio _headless;
    std::int64_t _clockMicros = 0;
};

inline int countOf(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

}  // namespace testsupport
