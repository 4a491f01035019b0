// libcurl, loaded into the process when the first exchange needs it rather
// than when the program starts: a run that sends nothing (a replay, a game
// played offline) maps neither libcurl nor its TLS, Kerberos and LDAP
// libraries, 6 to 8 MB of resident memory. The programs link no libcurl; the
// functions the network worker and its transfers call are looked up here.
#pragma once

#include <curl/curl.h>

#include <string>

namespace engine {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
};

// The file the process's libcurl is loaded from: the versioned name, which
// the runtime package provides without the development one.
inline constexpr const char kCurlLibraryFile[] = "libcurl.so.4";

// The oldest libcurl the transfers' options need (CURLOPT_PROTOCOLS_STR).
inline constexpr unsigned kCurlOldestVersion = 0x075500;  // 7.85.0

// Loads the library file, finds its functions and checks its version; on
// failure returns false with the reason in `error`. The library stays loaded.
bool loadCurlLibrary(const char* file, CurlLibrary& library, std::string& error);

// The process's libcurl, loaded from kCurlLibraryFile and set up (with its TLS
// library) on the first call, from any thread; null when it cannot be, on
// every later call too, and then `error` (when given) receives what an
// exchange fails with: "network unavailable" and the reason.
const CurlLibrary* curlLibrary(std::string* error = nullptr);

}  // namespace engine
