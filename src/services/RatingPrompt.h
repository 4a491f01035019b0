// When to ask the player to rate the game in the store: at most once per app
// version, and not before a day has passed since the first check.
// CommonUtils offers these operations to the game under the same names.
#pragma once

namespace VeskoLibrary {

class RatingPrompt {
public:
    RatingPrompt() = delete;

    // The first call ever stores the time and says no. After more than a day
    // since then, yes until the player answered for the current app version.
    static bool isNeedRate();
    // Opens the store page and marks the current version as answered.
    static void rate();
    // Marks the current version as answered without opening the store page.
    static void rateIGVersion();
    // Stores the time of the answer "later" (kept for reference; the decision does not use it).
    static void rateLater();
    // The system's own rating pop-up; there is none on this platform.
    static void rateSysPop() {}
};

}  // namespace VeskoLibrary
