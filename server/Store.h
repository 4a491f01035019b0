// Where the server keeps accounts, invited friends and withdrawals.
//
// Two stores stand behind this interface: SQLite (one file, the default) and
// PostgreSQL (shared by any number of server processes). Every rule that must
// hold across processes lives in the database: a login identity maps to one
// account through a unique key, an account has at most one withdrawal through
// its primary key. Operations throw StoreError when the database fails; the
// message names the operation and the database's error class, never a value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gameserver {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AccountInfo {
    int64_t code = 0;
    std::string nickname;
    int64_t inviteCents = 0;  // the money of the account's active friends
};

struct InvitedFriend {
    int64_t id = 0;
    int64_t inviter = 0;
    std::string nickname;
    int64_t cents = 0;
    bool active = false;
};

// Where the invite money is paid to. Kept for the payout, never logged.
struct Payee {
    std::string account;
    std::string name;
    std::string phone;
};

// States of a withdrawal; the game shows a text for each.
enum WithdrawalState { Reviewing = 0, Paid = 1, Refused = 2, Paying = 3 };

struct Withdrawal {
    int64_t id = 0;
    int64_t code = 0;
    int64_t cents = 0;       // what is to be paid
    int64_t heldCents = 0;   // the invite money the account held when it asked
    int state = Reviewing;
    int64_t createdAt = 0;   // seconds since 1970
    std::string address;     // the client address the request came from
    bool addressLoggedIn = false;  // the account has logged in from that address
    Payee payee;
};

enum class WithdrawOutcome { Made, AlreadyMade, NotEnough, NoAccount };

// Invite money an account needs before it can withdraw, and what a
// withdrawal takes, in hundredths.
constexpr int64_t kWithdrawThresholdCents = 10000;
constexpr int64_t kWithdrawalCents = 10000;

class Store {
public:
    virtual ~Store() = default;

    // The account of a login identity, made on its first login with a random
    // code; the login's client address and time are recorded. Any number of
    // concurrent first logins of one identity give one account.
    virtual int64_t accountFor(const std::string& identity, const std::string& address, int64_t now) = 0;
    virtual std::optional<AccountInfo> account(int64_t code) = 0;
    // The friends the account invited, in the order they were added; nothing
    // when there is no such account.
    virtual std::optional<std::vector<InvitedFriend>> friends(int64_t code) = 0;
    // The account's withdrawal; nothing when it has none (or no such account).
    virtual std::optional<Withdrawal> withdrawal(int64_t code) = 0;
    // Asks for the account's one withdrawal (of kWithdrawalCents, for the
    // operator to review), when it holds at least the threshold and has no
    // withdrawal yet; `address` is the client address it came from.
    virtual WithdrawOutcome withdraw(int64_t code, const Payee& payee, const std::string& address, int64_t now) = 0;

    // Operators' changes. Each answers false when the account, friend or
    // withdrawal named does not exist.
    virtual std::optional<int64_t> addFriend(int64_t code, const std::string& nickname, int64_t cents,
                                             bool active) = 0;
    virtual bool setFriendActive(int64_t friendId, bool active) = 0;
    virtual bool setFriendMoney(int64_t friendId, int64_t cents) = 0;
    virtual bool setNickname(int64_t code, const std::string& nickname) = 0;
    virtual std::vector<AccountInfo> accounts() = 0;
    virtual std::vector<Withdrawal> withdrawals(std::optional<int> state) = 0;
    // The client addresses the account logged in from, the latest first.
    virtual std::vector<std::string> loginAddresses(int64_t code) = 0;
    virtual bool settle(int64_t withdrawalId, int state) = 0;
};

// Opens "sqlite:PATH" or "postgresql://..." (also "postgres://..."), making
// or upgrading the schema. Throws StoreError with a message for the operator
// when the text names no store or the database cannot be reached.
std::unique_ptr<Store> openStore(const std::string& url);

// The name shown for an account that has none of its own.
std::string defaultNickname(int64_t code);

}  // namespace gameserver
