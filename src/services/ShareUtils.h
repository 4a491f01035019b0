// WeChat share.
#pragma once

#include <functional>
#include <string>

namespace VeskoLibrary {

class ShareUtils {
public:
    // Shares the text (a picture path or a link) to WeChat; `flag` chooses the chat
    // (true) or the timeline (false). Position and callback are not used here.
    static void share(float x, float y, const std::string& text, bool flag,
                      const std::function<void(bool)>& callback);
};

}  // namespace VeskoLibrary
