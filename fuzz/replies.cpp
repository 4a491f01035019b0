// The module's handlers of the server's replies: any body, as a reply that
// arrived, is read or refused without harm.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "player/AssistantUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::setUpGame();
    std::string body(reinterpret_cast<const char*>(data), size);
    // The client hands bodies over cut at their first zero byte.
    body.resize(std::char_traits<char>::length(body.c_str()));
    AssistantUtils::applyStatusReply(true, body);
    AssistantUtils::userCodeFromReply(true, body);
    AssistantUtils::cashStatusKeyFromReply(true, body);
    AssistantUtils::cashStatusAllowsWithdrawal(true, body);
    AssistantUtils::cashReplyMessageKey(true, body);
    AssistantUtils::applyInfoReply(true, body);
    std::vector<InviteInfo> friends;
    int paid = 0;
    AssistantUtils::readInviteList(true, body, friends, paid);
    AssistantUtils::resetFeatureSwitches();
    return 0;
}
