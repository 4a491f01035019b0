/*
 * Owns the process's one audio backend and swaps it on request, falling back to
 * HeadlessAudioBackend.
 */
#include "engine/audio/AudioBackend.h"

#include <utility>

#include "engine/audio/HeadlessAudioBackend.h"

namespace engine {

namespace {
std::unique_ptr<AudioBackend>& currentBackend() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}
}  // namespace

AudioBackend* AudioBackend::getCurrent() {
    auto& backend = currentBackend();
    if (!backend) backend = std::make_unique<HeadlessAudioBackend>();
    return backend.get();
}

std::unique_ptr<AudioBackend> AudioBackend::setCurrent(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = std::make_unique<HeadlessAudioBackend>();
    // Null comes back if no backend existed yet. Otherwise the caller now owns the old one, and
    // destroying it invalidates pointers getCurrent gave out earlier.
    return std::exchange(currentBackend(), std::move(backend));
}

}  // namespace engine
