// The three places where the system's randomness and time enter the game.
// Tests and tools replace them (a deterministic random sequence, a fixed
// clock); passing an empty function restores the system source. Replace them
// before use: the setters are not meant to race with readers.
#pragma once

#include <cstdint>
#include <functional>

namespace engine::seams {

// One 32-bit value from the system random device "/dev/urandom".
uint32_t readRandomDevice();
void setRandomDevice(std::function<uint32_t()> source);
// Replaces the random device with a fixed sequence of 32-bit values drawn
// from the seed (a 32-bit Mersenne twister).
void useSeededRandomDevice(uint32_t seed);

// Wall clock: whole seconds since 1970-01-01 00:00:00 UTC.
int64_t wallClockSeconds();
void setWallClock(std::function<int64_t()> source);

// Processor time used by this process so far, in microseconds.
int64_t processorClockMicros();
void setProcessorClock(std::function<int64_t()> source);

}  // namespace engine::seams
