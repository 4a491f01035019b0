// The game's static helpers for the player's stored state: settings, level
// progress and identity, the in-memory feature switches, the red-envelope money
// model and the lucky-spin counters.
//
// Every stored value lives in file "Base" of the encrypted info store, as text:
// numbers as decimal text, money with six decimals, times as whole seconds since
// 1970, on/off flags as "1"/"0". The store is read anew in every call.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/InviteInfo.h"

namespace engine {
class Node;
}

class AssistantUtils {
public:
    AssistantUtils() = delete;

    // ---- settings -------------------------------------------------------------
    static bool getSoundAvailable();
    static void setSoundAvailable(bool on);
    static bool getMusicAvailable();
    static void setMusicAvailable(bool on);
    static bool getNotificationAvailable();
    static void setNotificationAvailable(bool on);
    // Double-tap mode; the stored flag holds its negation.
    static bool isTapDouble();
    static void setTapDouble(bool on);
    // The effect "click" at full volume; every button plays it first.
    static void playClickSound();

    // ---- levels ----------------------------------------------------------------
    // Number of levels (indexes 0 .. 615).
    static int getMaxLevel() { return 616; }
    // Index of the furthest unlocked level.
    static int getNowLevel();
    // Unlocks the next level (no upper bound); whether the store was written.
    static bool levelPass();
    static int lastPlayLevel();
    static void setPlayLevel(int level);

    // ---- identity ----------------------------------------------------------------
    // Empty when not logged in.
    static std::string getUserCode();
    static void setUserCode(const std::string& code);
    static std::string getUserImageUrl();
    static void setUserImage(const std::string& url);
    // The nickname, or, while none is stored, the guest name (8 characters of
    // a-z and 0-9, made and stored on first need).
    static std::string getUserName();
    static void setUserName(const std::string& name);
    static bool isLogin();

    // ---- feature switches (in memory; every money feature hidden until the server says otherwise)
    static bool isFullFunc();
    static void setFullFunc(bool on);
    static bool canGameHongBaoFunc();
    static void setGameHongBaoFunc(bool on);
    static bool canInviteHongBaoFunc();
    static void setInviteHongBaoFunc(bool on);
    static bool canInvite();
    static bool canGameSpinFunc();
    static void setGameSpinFunc(bool on);
    // Back to the values of a fresh start (full function off, the others on).
    static void resetFeatureSwitches();

    // ---- node helpers ----------------------------------------------------------------
    // Depth-first: the node itself when its name matches, else the first match
    // among its children in child order; null when none matches or node is null.
    static engine::Node* seekNodeByName(engine::Node* node, const std::string& name);
    // Always true on this platform unless a probe is set (tests stand in a
    // missing network that way); an empty probe restores the default.
    static bool haveNetwork();
    // The round avatar of the URL (of the stored avatar URL when it is empty):
    // the picture cached in "players/" under the MD5 of the URL, else the
    // default picture until a download of it has finished. The node is placed
    // by its centre (anchor in the middle).
    static engine::Node* getUserImageNode(const std::string& url);
    static void setNetworkProbe(std::function<bool()> probe);
    // The invite flow on `parent`: a player who is not logged in (or may not
    // invite) gets the login dialog first (`first` runs, then `second` when
    // it closes, and the flow starts again once logged in). Otherwise the
    // player's "info" and then the "inviteelist" are fetched, with a loading
    // overlay when that takes more than 0.5 s, and Invite1Layer (fewer than 5
    // paid-out friends) or Invite2Layer opens with `second` as its close
    // callback; a failed request shows "LoadFailed", and `second` runs after
    // it. Either callback may be empty.
    static void showInvite(engine::Node* parent, const std::function<void()>& first,
                           const std::function<void()>& second);
    // The QR code of the text (level L, the smallest version that fits) as a
    // drawing node: 8 units a module on a white square with a one-module border,
    // so 8 N + 16 units wide for N modules, reading upright in the engine's
    // y-up space. `colour` is "rr:gg:bb" in hexadecimal, empty for black. Null
    // when the text cannot be encoded.
    static engine::Node* getQRNode(const std::string& text, const std::string& colour);

    // ---- message toast ---------------------------------------------------------------
    // Shows a short message over everything in the running scene; a newer toast
    // replaces it (the replaced toast's callback never runs). It goes after
    // `seconds`, or when the player touches the screen, and then `callback` (may
    // be empty) runs once. Nothing happens when no scene is running.
    static void showMsg(const std::string& text, float seconds = 1.5f,
                        const std::function<void()>& callback = nullptr);
    // Name of the toast's layer and of its background.
    static constexpr const char* kMsgBoxName = "MyGlobalMsgBox";

    // ---- game server -------------------------------------------------------------------
    using ServerParams = std::unordered_map<std::string, std::string>;
    // ok is true only for a succeeded exchange with a non-empty body; the body
    // is cut at its first zero byte. On failure: (false, "").
    using ServerCallback = std::function<void(bool ok, const std::string& body)>;
    // Posts the parameters as a form ("name=value&" for each, percent-encoded)
    // to <server>/pebblix/<endpoint>.do, with `timeout` seconds as the shared
    // client's connect timeout. Returns at once; the callback (may be empty)
    // runs later on the main thread, exactly once.
    static void connect(const std::string& endpoint, const ServerParams& params, const ServerCallback& callback,
                        int timeout);
    // The server's base URL: $PEBBLIX_SERVER_URL, else the build setting, until set.
    static std::string getServerUrl();
    static void setServerUrl(const std::string& url);

    // ---- what the callers do with the server's replies ----------------------------------
    // "status": a member "status" of "0" switches full function on; "ghbs",
    // "ihbs" and "gss" of "0" switch game envelopes, invite envelopes and the
    // game spin off. Anything else changes nothing.
    static void applyStatusReply(bool ok, const std::string& body);
    // "wechatlogin": the user code when the body is the canonical decimal form
    // of a signed 64-bit number and no error word; empty otherwise.
    static std::string userCodeFromReply(bool ok, const std::string& body);
    // "hbcashstatus": the text key "InviteCashStatus_<status>" of a status
    // reply, empty for anything else.
    static std::string cashStatusKeyFromReply(bool ok, const std::string& body);
    // "hbcashstatus": whether the reply says that a withdrawal may be made (error "no").
    static bool cashStatusAllowsWithdrawal(bool ok, const std::string& body);
    // "hbcash": the message key: "InviteCashOK", "InviteCashDid", "InviteCashLack" or "LoadFailed".
    static std::string cashReplyMessageKey(bool ok, const std::string& body);
    // "info": stores the nickname, the avatar URL and the invite money; false
    // (and nothing stored) unless all three text members are there and the
    // money is a plain decimal number (moneyFromText).
    static bool applyInfoReply(bool ok, const std::string& body);
    // "inviteelist": the paid friends ("gotlist", active) then the waiting ones
    // ("waitlist", amount 0); false unless both lists are there and every paid
    // friend's amount that is given is a plain decimal number.
    static bool readInviteList(bool ok, const std::string& body, std::vector<InviteInfo>& friends,
                               int& paidCount);

    // ---- red-envelope money ------------------------------------------------------------
    // The balance T.
    static float getTotalHongBao();
    // Envelopes received, i.
    static unsigned getHongBaoIndex();
    // Cap level U (upgrades done).
    static unsigned getHongBaoUpdate();
    // Next-max index M: the envelope index by which the current target is due.
    static unsigned getHongBaoNextMaxIndex();
    // The cap of level U (0 above level 3).
    static float getMaxHongBao();
    // min(T, cap): what screens show.
    static float getVisibleTotalHongBao();
    // A raw amount for the next envelope; may exceed the room left under the cap.
    static float getNewHongBaoUnSafe();
    // The amount of the next envelope: the raw amount limited to the room under the cap, never below 0.
    static float getNewHongBao();
    // Envelopes until the next big one (1: the next envelope is big).
    static unsigned bigHongBaoIdx();
    // Credits an envelope: moves the index (and stops if that cannot be stored),
    // adds the amount, announces "RefreshMoney", and notes the first envelope's time.
    static void changeHongBao(float amount);
    // (Re)schedules the reminder notifications once an envelope was received.
    static void scheduleLocalNotification();
    static bool isNeedShowHongBaoUpdate();
    // Raises the cap level by one and moves the next-max index on.
    static void addHongBaoUpdate();
    // A money text from the server: taken (true, with its amount) only when it
    // is a plain decimal number - digits, then optionally a point and at most
    // two decimals - whose amount is finite. Signs, blanks, exponents, hex,
    // "nan", "inf" and trailing characters are refused.
    static bool moneyFromText(const std::string& text, float& amount);
    // Invite money reported by the server (in memory only).
    static float getInviteHongBao();
    static void setInviteHongBao(float amount);

    // ---- lucky-spin counters -------------------------------------------------------------
    // Spins left in the current two-hour window; opens a new window (20 spins) first when due.
    static int canSpinNum();
    // What canSpinNum would answer now, without storing anything: a window
    // that has passed counts as a fresh one, which only canSpinNum opens.
    static int getSpinNumNow();
    // Uses one spin; false when none is left or the store could not be written.
    static bool addOneSpin();
    // Seconds until the next window starts.
    static int64_t getCanSpinWaitTime();
    // hh:mm:ss (hours may have more digits); "00:00:00" for negative times.
    static std::string formatWaitTime(long seconds);
    // Phone pieces held, 0 .. 99.
    static int getSpinDebris();
    static void addSpinDebris(int count);

private:
    static std::string readText(const char* key);
    static bool writeText(const char* key, const std::string& text);
    // Decimal text; empty or not a number reads as 0.
    static int64_t readNumber(const char* key);
    // The same, brought into [low, high], so that a damaged number neither
    // overflows the caller's type nor wraps around.
    static int64_t readNumber(const char* key, int64_t low, int64_t high);
    static bool writeNumber(const char* key, int64_t value);
    static float readMoney(const char* key);
    static bool writeMoney(const char* key, float value);
    // One draw in [0, 1) from a generator seeded from the system's random device.
    static float drawUnit();
};
