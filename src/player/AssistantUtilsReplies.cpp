// What the game reads from the server's replies. JSON replies count only when
// they parse and their root is an object; members are found by exact name.
#include <cerrno>
#include <cstdlib>

#include <rapidjson/document.h>

#include "player/AssistantUtils.h"

namespace {

// The parsed reply, or null when the request failed or the body is not a JSON object.
bool parseObject(bool ok, const std::string& body, rapidjson::Document& document) {
    if (!ok || body.empty()) return false;
    // Without recursion, so that no depth of nesting a server sends can exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(body.c_str(), body.size());
    return !document.HasParseError() && document.IsObject();
}

// The text of a string member; null when it is missing or not a string.
const rapidjson::Value* textMember(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    // A missing member and one of another type look the same to callers: {"status":0} holds a
    // number, so it does not match the text "0". The returned pointer refers into the parsed
    // document and is valid only while that document lives.
    if (it == object.MemberEnd() || !it->value.IsString()) return nullptr;
    return &it->value;
}

// The explicit length keeps any zero character inside the text, where a plain C string would end
// early.
std::string text(const rapidjson::Value& value) { return std::string(value.GetString(), value.GetStringLength()); }

bool textIs(const rapidjson::Value& object, const char* name, const char* expected) {
    const rapidjson::Value* value = textMember(object, name);
    return value != nullptr && text(*value) == expected;
}

// The money text of "hongbao"; false when it is missing or not a plain decimal number.
bool amountOf(const rapidjson::Value& object, float& amount) {
    const rapidjson::Value* value = textMember(object, "hongbao");
    return value != nullptr && AssistantUtils::moneyFromText(text(*value), amount);
}

}  // namespace

void AssistantUtils::applyStatusReply(bool ok, const std::string& body) {
    rapidjson::Document reply;
    if (!parseObject(ok, body, reply)) return;
    // The four tests are independent and each moves its switch one way only:
    // {"status":"0","gss":"0"} turns full function on and the spin off, and a later "1" undoes
    // neither.
    if (textIs(reply, "status", "0")) setFullFunc(true);
    if (textIs(reply, "ghbs", "0")) setGameHongBaoFunc(false);
    if (textIs(reply, "ihbs", "0")) setInviteHongBaoFunc(false);
    if (textIs(reply, "gss", "0")) setGameSpinFunc(false);
}

std::string AssistantUtils::userCodeFromReply(bool ok, const std::string& body) {
    if (!ok || body.empty()) return {};
    if (body == "illegal" || body == "dberror" || body == "code2sessionfail") return {};
    // Canonical: parsing and printing the number gives the body back (text
    // that does not parse counts as 0, which prints as "0").
    errno = 0;
    // errno has to be cleared first, since strtoll sets it on overflow but does not reset it on
    // success.
    char* end = nullptr;
    long long number = std::strtoll(body.c_str(), &end, 10);
    if (errno == ERANGE || end == body.c_str()) number = 0;
    // Comparing the printed number with the body rejects whatever strtoll tolerates: "007" prints
    // as "7" and "12ab" as "12", so both give an empty code, while "-5" and "0" pass.
    return std::to_string(number) == body ? body : std::string();
}

std::string AssistantUtils::cashStatusKeyFromReply(bool ok, const std::string& body) {
    rapidjson::Document reply;
    // The mere presence of "error" rules out a status key, even when its value is "no", so a reply
    // that allows a withdrawal never yields a key as well.
    if (!parseObject(ok, body, reply) || reply.HasMember("error")) return {};
    const rapidjson::Value* status = textMember(reply, "status");
    return status != nullptr ? "InviteCashStatus_" + text(*status) : std::string();
}

bool AssistantUtils::cashStatusAllowsWithdrawal(bool ok, const std::string& body) {
    rapidjson::Document reply;
    return parseObject(ok, body, reply) && textIs(reply, "error", "no");
}

std::string AssistantUtils::cashReplyMessageKey(bool ok, const std::string& body) {
    rapidjson::Document reply;
    if (!parseObject(ok, body, reply)) return "LoadFailed";
    // Without an error, the presence of "status" is enough, whatever its type or value.
    if (!reply.HasMember("error")) return reply.HasMember("status") ? "InviteCashOK" : "LoadFailed";
    if (textIs(reply, "error", "did")) return "InviteCashDid";
    if (textIs(reply, "error", "lack")) return "InviteCashLack";
    // Error words other than the two above, "no" included, end here.
    return "LoadFailed";
}

bool AssistantUtils::applyInfoReply(bool ok, const std::string& body) {
    rapidjson::Document reply;
    if (!parseObject(ok, body, reply)) return false;
    const rapidjson::Value* nickname = textMember(reply, "nickname");
    const rapidjson::Value* avatar = textMember(reply, "avatarurl");
    float invite = 0.f;
    if (nickname == nullptr || avatar == nullptr || !amountOf(reply, invite)) return false;
    setUserName(text(*nickname));
    setInviteHongBao(invite);
    setUserImage(text(*avatar));
    return true;
}

bool AssistantUtils::readInviteList(bool ok, const std::string& body, std::vector<InviteInfo>& friends,
                                    int& paidCount) {
    rapidjson::Document reply;
    if (!parseObject(ok, body, reply)) return false;
    auto paid = reply.FindMember("gotlist");
    auto waiting = reply.FindMember("waitlist");
    if (paid == reply.MemberEnd() || waiting == reply.MemberEnd() || !paid->value.IsArray() ||
        !waiting->value.IsArray())
        return false;
    friends.clear();
    paidCount = 0;
    for (const auto* list : {&paid->value, &waiting->value}) {
        const bool active = list == &paid->value;
        for (const rapidjson::Value& entry : list->GetArray()) {
            if (active) ++paidCount;
            InviteInfo info;
            info.active = active;
            if (entry.IsObject()) {
                if (const rapidjson::Value* nickname = textMember(entry, "nickname")) info.nickname = text(*nickname);
                if (const rapidjson::Value* avatar = textMember(entry, "avatarurl")) info.avatarUrl = text(*avatar);
                // A paid friend's amount, when given, must be a plain money text.
                if (active && entry.HasMember("hongbao") && !amountOf(entry, info.amount)) return false;
            }
            friends.push_back(info);
        }
    }
    return true;
}
