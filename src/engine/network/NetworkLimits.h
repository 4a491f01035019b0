// The limits every implementation of the engine's HTTP client, downloader and
// picture decoders keeps, whatever it runs on (libcurl here, the browser's
// fetch elsewhere), so that no server, and nobody between it and the game, can
// make the game crash, hang or fill the device:
//
// - a reply body longer than kReplyBodyLimit is a failed request;
// - a download longer than its size limit (kDownloadSizeLimit at first) fails
//   and leaves no file;
// - every exchange ends by its total deadline (kExchangeDeadlineSeconds at
//   first), besides the connect timeout and the read timeout;
// - redirects are followed only to https URLs;
// - a picture wider or taller than kPictureSideLimit is refused by the
//   decoders before any pixel is allocated;
// - JSON from the network is parsed without recursion (rapidjson's
//   kParseIterativeFlag), so that no nesting depth can exhaust the stack.
#pragma once

#include <cstddef>

namespace engine {

// Bytes of one reply body. The game's replies are a few hundred bytes.
inline constexpr std::size_t kReplyBodyLimit = 1024 * 1024;

// Bytes of one downloaded file (the downloads are the avatar pictures).
inline constexpr std::size_t kDownloadSizeLimit = 1024 * 1024;

// Seconds from the start of an exchange to its end, connection included: the
// longest connect timeout the game asks for (30 s) and as long again for the
// TLS handshake and the body, enough for a slow phone network.
inline constexpr int kExchangeDeadlineSeconds = 60;

// Pixels of the longer side of a picture the engine decodes.
inline constexpr int kPictureSideLimit = 4096;

}  // namespace engine
