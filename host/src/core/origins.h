#pragma once
// Which addresses the window may load into a frame or save as a download. The
// built-in pages live at velmor://app; the back end is the origin the pages
// were built for.

#include <string>
#include <string_view>

namespace velmor {

inline constexpr std::string_view kAppOrigin = "velmor://app";

// "scheme://host[:port]" in lower case with the default port dropped; for a
// blob: address the origin of the address inside it. Empty for addresses that
// have none (data:, about:, blob:null/…, malformed text).
std::string origin_of(std::string_view url);

// A frame of the page: the built-in pages, a blob the page made itself (a PDF
// preview), or an empty frame. Nothing from the network.
bool frame_allowed(std::string_view url);

// A download: from the built-in pages or the back end, a blob of either, or a
// data: address (its bytes are in the address, made by the page itself).
bool download_allowed(std::string_view url, std::string_view api_origin);

}  // namespace velmor
