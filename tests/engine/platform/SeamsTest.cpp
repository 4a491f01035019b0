/*
 * Swaps the random device, wall clock and processor clock for fixed functions and checks that the
 * read functions use them, then passes empty functions and checks that the system's own values
 * come back. The replacements are shared state, so they must be undone before the test ends.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "engine/platform/Seams.h"

namespace seams = engine::seams;

namespace {

TEST(Seams, ReplacedSourcesAreUsedAndEmptyRestoresTheSystem) {
    uint32_t next = 7;
    seams::setRandomDevice([&next] { return next++; });
    seams::setWallClock([] { return int64_t{1700000000}; });
    seams::setProcessorClock([] { return int64_t{123456}; });
    EXPECT_EQ(seams::readRandomDevice(), 7u);
    EXPECT_EQ(seams::readRandomDevice(), 8u);
    EXPECT_EQ(seams::wallClockSeconds(), 1700000000);
    EXPECT_EQ(seams::processorClockMicros(), 123456);

    // The random lambda refers to the local `next`, so it must not stay installed past this test.
    seams::setRandomDevice({});
    seams::setWallClock({});
    seams::setProcessorClock({});

    std::set<uint32_t> draws;
    for (int i = 0; i < 8; ++i) draws.insert(seams::readRandomDevice());
    EXPECT_GT(draws.size(), 1u) << "the random device gives varying values";

    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = seams::wallClockSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, static_cast<int64_t>(std::time(nullptr)));

    // Processor time grows while the process works.
    const int64_t start = seams::processorClockMicros();
    EXPECT_GE(start, 0);
    volatile uint64_t sink = 0;
    int64_t later = start;
    for (uint64_t i = 0; later == start && i < 4000000000ull; ++i) {
        sink = sink + i;
        // Reading the clock once per 65536 rounds keeps the loop mostly computing.
        if ((i & 0xFFFF) == 0) later = seams::processorClockMicros();
    }
    EXPECT_GT(later, start);
}

}  // namespace
