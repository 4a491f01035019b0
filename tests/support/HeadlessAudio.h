// A fresh headless audio backend as the current one for the life of the
// object, so that a test can read what was played; the backend that was
// current before is put back afterwards.
#pragma once

#include <memory>
#include <utility>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"

namespace testsupport {

class HeadlessAudio {
public:
    HeadlessAudio() {
        auto backend = std::make_unique<engine::HeadlessAudioBackend>();
        _backend = backend.get();
        _previous = engine::AudioBackend::setCurrent(std::move(backend));
    }
    ~HeadlessAudio() { engine::AudioBackend::setCurrent(std::move(_previous)); }
    HeadlessAudio(const HeadlessAudio&) = delete;
    HeadlessAudio& operator=(const HeadlessAudio&) = delete;

    // The backend put in place; owned by the audio layer while it is current.
    engine::HeadlessAudioBackend* backend() const { return _backend; }

private:
    engine::HeadlessAudioBackend* _backend = nullptr;
    std::unique_ptr<engine::AudioBackend> _previous;
};

}  // namespace testsupport
