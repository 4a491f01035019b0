/*
 * Opens a libcurl file at run time, fills a table of function pointers from it and keeps one such
 * table for the process. The first caller of curlLibrary() runs loadCurlLibrary(), which opens the
 * file, looks up the functions and then checks the version; libcurl's global set-up follows. The
 * outcome stays in statics, so later calls only read it.
 */
#include "engine/network/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace engine {

namespace {

// Function is deduced from the slot, so the untyped address gets the type that curl.h declares. On
// failure the slot keeps its old value and `error` names the missing function.
template <class Function>
bool find(void* handle, const char* name, Function& slot, std::string& error) {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        error = std::string("no ") + name;
        return false;
    }
    slot = reinterpret_cast<Function>(address);
    return true;
}

// Takes libcurl's packed version number apart, one byte a part: 0x075500 gives 7, 0x55 = 85 and 0,
// so "7.85.0".
std::string versionText(unsigned number) {
    return std::to_string(number >> 16) + "." + std::to_string((number >> 8) & 0xff) + "." +
           std::to_string(number & 0xff);
}

}  // namespace

bool loadCurlLibrary(const char* file, CurlLibrary& library, std::string& error) {
    // RTLD_NOW resolves the library's undefined functions here, so one that cannot be resolved
    // fails the load and not a later transfer.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : std::string("cannot load ") + file;
        return false;
    }
    // Filled in a local so that the caller's table stays as it was on failure. The && chain stops
    // at the first missing name, which is the one `error` reports.
    CurlLibrary found;
    const bool complete = find(handle, "curl_global_init", found.global_init, error) &&
                          find(handle, "curl_version_info", found.version_info, error) &&
                          find(handle, "curl_easy_init", found.easy_init, error) &&
                          find(handle, "curl_easy_setopt", found.easy_setopt, error) &&
                          find(handle, "curl_easy_getinfo", found.easy_getinfo, error) &&
                          find(handle, "curl_easy_cleanup", found.easy_cleanup, error) &&
                          find(handle, "curl_easy_strerror", found.easy_strerror, error) &&
                          find(handle, "curl_slist_append", found.slist_append, error) &&
                          find(handle, "curl_slist_free_all", found.slist_free_all, error) &&
                          find(handle, "curl_multi_init", found.multi_init, error) &&
                          find(handle, "curl_multi_cleanup", found.multi_cleanup, error) &&
                          find(handle, "curl_multi_add_handle", found.multi_add_handle, error) &&
                          find(handle, "curl_multi_remove_handle", found.multi_remove_handle, error) &&
                          find(handle, "curl_multi_perform", found.multi_perform, error) &&
                          find(handle, "curl_multi_info_read", found.multi_info_read, error) &&
                          find(handle, "curl_multi_poll", found.multi_poll, error) &&
                          find(handle, "curl_multi_wakeup", found.multi_wakeup, error);
    if (!complete) {
        error = std::string(file) + " has " + error;
        return false;
    }
    const curl_version_info_data* info = found.version_info(CURLVERSION_NOW);
    if (info == nullptr || info->version_num < kCurlOldestVersion) {
        error = std::string(file) + " is older than " + versionText(kCurlOldestVersion);
        return false;
    }
    library = found;
    return true;
}

const CurlLibrary* curlLibrary(std::string* error) {
    static CurlLibrary library;
    static std::string failure;
    static std::once_flag once;
    // Concurrent first callers wait here until the single attempt has ended, so the statics can be
    // read below without a lock.
    std::call_once(once, [] {
        std::string reason;
        if (!loadCurlLibrary(kCurlLibraryFile, library, reason))
            failure = reason;
        else if (library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            failure = "libcurl could not be set up";
    });
    if (failure.empty()) return &library;
    if (error != nullptr) *error = "network unavailable (" + failure + ")";
    return nullptr;
}

}  // namespace engine
