// The writable folder of the browser build: a folder of the page's in-memory
// file system that is kept in the browser's IndexedDB. Its saved contents are
// read back before the game starts, and every file written or removed there is
// saved again at once (one save at a time; changes made during a save start
// another when it ends), so a reload keeps the player's progress and avatars.
#pragma once

#include <functional>
#include <string>

namespace web {

class PersistentStorage {
public:
    // Mounts `folder` and loads what was saved; `ready` runs once that is done,
    // with false when the browser keeps no storage for the page (private
    // windows, storage switched off): the folder then lives in memory only.
    static void mount(const std::string& folder, std::function<void(bool available)> ready);
    // A file of the folder was written or removed: it is saved now (or once
    // the running save ends). The browser's storage tells changed files by
    // their time stamps, so a written file gets one later than any before,
    // also when two writes fall into one millisecond.
    static void changed(const std::string& path);
    // Saves the folder now (or once the running save ends).
    static void save();
    // Saves in flight or waiting (for tests of the page).
    static int pendingSaves();
};

}  // namespace web
