/*
 * Hands out random numbers, wall-clock seconds and processor time through three replaceable
 * function slots held for the whole program. Each reader looks at its slot on every call and falls
 * back to the operating system when the slot is empty, so a replacement takes effect from the next
 * read.
 */
#include "engine/platform/Seams.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <random>

namespace engine::seams {

namespace {

std::function<uint32_t()> gRandomDevice;
std::function<int64_t()> gWallClock;
std::function<int64_t()> gProcessorClock;

uint32_t systemRandom() {
    uint32_t value = 0;
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n = ::read(fd, &value, sizeof value);
        ::close(fd);
        // A short read would leave some bytes zero, so it counts as a failure and falls through.
        if (n == static_cast<ssize_t>(sizeof value)) return value;
    }
    // The device is missing (a restricted sandbox): the C++ library's own
    // source still gives unpredictable values.
    std::random_device rd;
    return static_cast<uint32_t>(rd());
}

}  // namespace

uint32_t readRandomDevice() { return gRandomDevice ? gRandomDevice() : systemRandom(); }
void setRandomDevice(std::function<uint32_t()> source) { gRandomDevice = std::move(source); }

void useSeededRandomDevice(uint32_t seed) {
    // The lambda shares ownership of the generator, so copies of the function continue one
    // sequence instead of restarting it.
    auto source = std::make_shared<std::mt19937>(seed);
    setRandomDevice([source] { return static_cast<uint32_t>((*source)()); });
}

int64_t wallClockSeconds() {
    if (gWallClock) return gWallClock();
    return static_cast<int64_t>(::time(nullptr));
}
void setWallClock(std::function<int64_t()> source) { gWallClock = std::move(source); }

int64_t processorClockMicros() {
    if (gProcessorClock) return gProcessorClock();
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
void setProcessorClock(std::function<int64_t()> source) { gProcessorClock = std::move(source); }

}  // namespace engine::seams
