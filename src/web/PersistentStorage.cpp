/*
 * Keeps a folder in memory through IDBFS and copies it from and to IndexedDB. mount() parks the
 * callback and starts an asynchronous read; the JavaScript side then re-enters through the
 * exported C functions, which run the callback or free the save slot. mount() has to come first,
 * because save() does nothing until a read has succeeded.
 */
#include "web/PersistentStorage.h"

#include <emscripten.h>

#include <utility>

namespace web {

namespace {

std::function<void(bool)> g_ready;
bool g_available = false;
bool g_saving = false;
bool g_saveAgain = false;

EM_JS(void, js_mount, (const char* folder), {
    const path = UTF8ToString(folder);
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.warn('pebblix: the storage folder could not be mounted: ' + e);
        _pebblix_storage_loaded(0);
        return;
    }
    if (typeof indexedDB === 'undefined') {
        _pebblix_storage_loaded(0);
        return;
    }
    FS.syncfs(true, function(error) {
        if (error) console.warn('pebblix: saved data could not be read: ' + error);
        _pebblix_storage_loaded(error ? 0 : 1);
    });
});

// Two writes at clock 1000 get stamps 1000 and 1001; if the clock then falls back to 900, the next
// gets 1002.
EM_JS(void, js_stamp, (const char* path), {
    const file = UTF8ToString(path);
    const last = Module.pebblixLastStamp || 0;
    const stamp = Math.max(Date.now(), last + 1);
    Module.pebblixLastStamp = stamp;
    try {
        FS.utime(file, stamp, stamp);
    } catch (e) {
        // removed: nothing to stamp
    }
});

EM_JS(void, js_save, (), {
    FS.syncfs(false, function(error) {
        if (error) console.warn('pebblix: progress could not be saved: ' + error);
        _pebblix_storage_saved();
    });
});

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pebblix_storage_loaded(int available) {
    g_available = available != 0;
    if (auto ready = std::exchange(g_ready, nullptr)) ready(g_available);
}

// Failed saves end here too. g_saving is cleared first, or the save() below would only queue
// itself again.
EMSCRIPTEN_KEEPALIVE void pebblix_storage_saved() {
    g_saving = false;
    if (std::exchange(g_saveAgain, false)) PersistentStorage::save();
}

EMSCRIPTEN_KEEPALIVE int pebblix_pending_saves() { return PersistentStorage::pendingSaves(); }

}  // extern "C"

void PersistentStorage::mount(const std::string& folder, std::function<void(bool)> ready) {
    g_ready = std::move(ready);
    js_mount(folder.c_str());
}

void PersistentStorage::changed(const std::string& path) {
    js_stamp(path.c_str());
    save();
}

void PersistentStorage::save() {
    // After a failed read the folder may lack stored files, and syncing it out would delete them
    // from IndexedDB.
    if (!g_available) return;
    if (g_saving) {
        g_saveAgain = true;
        return;
    }
    g_saving = true;
    js_save();
}

int PersistentStorage::pendingSaves() { return int(g_saving) + int(g_saveAgain); }

}  // namespace web
