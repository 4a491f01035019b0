// The module's application object. The platform's start entry creates it; the
// engine calls it once when launching has finished and then each time the app
// goes to the background or comes back to the foreground.
//
// Launch sets up the view, the frame interval, the design resolution, the
// search paths, the sound switches, the texture settings and the sprite sheet,
// runs the loading scene and re-plans the reminder notifications.
#pragma once

#include <string>
#include <vector>

#include "engine/render/gles/ContextAttributes.h"

class Application {
public:
    static constexpr const char* kViewTitle = "Pebblix";
    static constexpr float kDesignWidth = 1080.f;
    static constexpr float kDesignHeight = 2338.f;
    static constexpr const char* kSpriteSheet = "texturegame.plist";

    // The graphics context the platform is asked for before it makes the view:
    // red, green, blue and alpha 8 bits, depth 24, stencil 8.
    static constexpr engine::ContextAttributes kContextAttributes{8, 8, 8, 8, 24, 8};
    // Back from the player (the phone's back key): the top-most dialog closes as
    // a tap on its back or close button would close it (an envelope's give-up
    // corner too, once it shows). False, doing nothing, when no dialog is open
    // or its button cannot be tapped now.
    static bool backPressed();

    // The start entry: writes one debug line under the tag "main", then
    // creates a new application object and makes it the current one (the
    // object created before, if any, is deleted).
    static Application* start();
    // The current application object, or null before start().
    static Application* getInstance();
    // Deletes the current application object.
    static void destroyInstance();

    // Launch finished: the launch steps in their order. Always true.
    bool applicationDidFinishLaunching();
    // The frame loop stops; music and effects pause at once.
    void applicationDidEnterBackground();
    // The frame loop restarts; music and effects resume in three consecutive
    // main-thread turns (resume, pause, resume) and the notifications are
    // re-planned at once.
    void applicationWillEnterForeground();

    // The launch steps that the headless set-up shares.
    // Frame interval 1/60 s, design size 1080 x 2338 with the fixed-height policy.
    static void setUpDisplay();
    // "android", "csb", "data", "image", "particle", "sound", replacing the defaults.
    static const std::vector<std::string>& searchPaths();
    static void setUpSearchPaths();
    // The shared sprite sheet into the sprite-frame cache (when the content has it).
    static void loadSpriteSheet();

private:
    Application() = default;
};
