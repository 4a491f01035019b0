// pebblix-server admin: the operators' commands on the store.
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>

#include "CommandLine.h"
#include "Form.h"

namespace gameserver {

namespace {

// Turns an operator's command line into one call on the store and reports the outcome as an exit
// code. adminMain finds the command's entry in a static table, checks the remaining arguments
// against what that entry declares, and only then opens the store and runs the entry's function.
// Because the number of arguments is checked there, the functions index a[0] and a[1] directly.
// They still parse the values themselves, before they call the store. Results go to stdout as
// tab-separated lines or a bare id, messages about errors to stderr.
const char* const kAdminUsage =
    "usage: pebblix-server admin [--db sqlite:PATH | --db postgresql://...] COMMAND ...\n"
    "\n"
    "Operators' commands on the server's database (the default database of the server\n"
    "when --db is not given):\n"
    "  accounts                               list accounts: code, invite money, nickname\n"
    "  nickname CODE NAME                     set the name an account is shown with\n"
    "  add-friend CODE NAME [--money AMOUNT] [--active]\n"
    "                                         add a friend invited by account CODE; prints its id\n"
    "  activate FRIEND [--off]                mark an invited friend active (or waiting again)\n"
    "  set-money FRIEND AMOUNT                set the money an invited friend brought\n"
    "  friends CODE                           list the friends account CODE invited\n"
    "  withdrawals [--state STATE] [--payee]  list withdrawals; --payee adds where to pay\n"
    "  settle WITHDRAWAL STATE                set a withdrawal's state\n"
    "\n"
    "An account's invite money is the money of its active friends; it can withdraw once,\n"
    "from 100 on. AMOUNT is a decimal amount with up to two decimals (12.5). STATE is\n"
    "reviewing (0), paid (1), refused (2) or paying (3). Each command takes --help.\n";

// One entry of the command table. adminMain sorts the words after the command with these lists, so
// a flag missing from both is refused before run is called.
struct Command {
    const char* usage;
    size_t arguments;                  // positional arguments
    std::vector<std::string> flags;    // flags without values
    std::vector<std::string> valued;   // flags with a value
    // Gets the open store, exactly `arguments` positional words, and the given flags keyed with
    // their dashes. A flag without a value maps to an empty string, so test it with count(), not
    // by its value. What it returns is adminMain's exit code.
    std::function<int(Store&, const std::vector<std::string>&, const std::map<std::string, std::string>&)> run;
};

// For input that is malformed; returns the exit code so that a caller can report and leave in one
// statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "pebblix-server admin: %s\n", message.c_str());
    return kExitUsage;
}

// For a well-formed id that the store does not know, hence the failure code and not the usage one.
int notFound(const std::string& what) {
    std::fprintf(stderr, "pebblix-server admin: no %s\n", what.c_str());
    return kExitFailure;
}

// Takes the exact lower-case name or its digit: "paid" and "1" both give Paid, while "Paid", "01"
// and an empty text give nothing.
std::optional<int> parseState(const std::string& text) {
    static const std::map<std::string, int> names = {
        {"reviewing", Reviewing}, {"paid", Paid}, {"refused", Refused}, {"paying", Paying},
        {"0", Reviewing},         {"1", Paid},    {"2", Refused},       {"3", Paying}};
    const auto found = names.find(text);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

const char* stateName(int state) {
    switch (state) {
        case Reviewing: return "reviewing";
        case Paid: return "paid";
        case Refused: return "refused";
        case Paying: return "paying";
    }
    // A number outside the four states still gets a printable cell, so a listing goes on past it.
    return "?";
}

// Seconds since the Unix epoch as UTC text, whatever the machine's time zone: 0 gives
// 1970-01-01T00:00:00Z.
std::string dateOf(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Values shown to the operator on one line each: tabs and line breaks would
// break the columns.
std::string cell(const std::string& text) {
    std::string out;
    // Replaced one for one, so "a<tab>b" becomes "a b". The bytes of multi-byte UTF-8 characters
    // never equal these three and pass through unchanged.
    for (const char c : text) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

// The table is built on the first call and lives until the process ends, so adminMain can keep a
// reference to an entry. The key is the word the operator types; each entry follows the field
// order of Command.
const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"accounts",
         {"accounts\n  Lists every account: its code, its invite money and its nickname.", 0, {}, {},
          [](Store& store, const auto&, const auto&) {
              std::printf("code\tinvite_money\tnickname\n");
              for (const AccountInfo& a : store.accounts()) {
                  // An account without a nickname is listed under the default one made from its
                  // code.
                  std::printf("%lld\t%s\t%s\n", static_cast<long long>(a.code), formatCents(a.inviteCents).c_str(),
                              cell(a.nickname.empty() ? defaultNickname(a.code) : a.nickname).c_str());
              }
              return 0;
          }}},
        {"nickname",
         {"nickname CODE NAME\n  Sets the name account CODE is shown with (in \"info\" and on its invite page).", 2,
          {}, {},
          [](Store& store, const auto& a, const auto&) {
              const auto code = parseUserCode(a[0]);
              if (!code) return fail("bad account code \"" + a[0] + "\"");
              // Checked before the store is called, so a refused name changes nothing.
              if (a[1].empty() || !isCleanText(a[1])) return fail("the name must be non-empty UTF-8 text");
              return store.setNickname(*code, a[1]) ? 0 : notFound("account " + a[0]);
          }}},
        {"add-friend",
         {"add-friend CODE NAME [--money AMOUNT] [--active]\n  Adds a friend invited by account CODE, waiting "
          "unless --active, with the money it\n  brought (default 0); prints the friend's id.",
          2, {"--active"}, {"--money"},
          [](Store& store, const auto& a, const auto& flags) {
              const auto code = parseUserCode(a[0]);
              if (!code) return fail("bad account code \"" + a[0] + "\"");
              if (a[1].empty() || !isCleanText(a[1])) return fail("the name must be non-empty UTF-8 text");
              // Starts as 0 and not as empty: without --money the friend gets 0, and empty can
              // then only mean that a given amount did not parse. That is why the message below
              // may use flags.at.
              std::optional<int64_t> cents = 0;
              if (flags.count("--money")) cents = parseCents(flags.at("--money"));
              if (!cents) return fail("bad amount \"" + flags.at("--money") + "\"");
              const auto id = store.addFriend(*code, a[1], *cents, flags.count("--active") > 0);
              if (!id) return notFound("account " + a[0]);
              // The id stands alone on stdout, ready to be passed to activate or set-money.
              std::printf("%lld\n", static_cast<long long>(*id));
              return 0;
          }}},
        {"activate",
         {"activate FRIEND [--off]\n  Marks invited friend FRIEND active; with --off, waiting again.", 1, {"--off"},
          {},
          [](Store& store, const auto& a, const auto& flags) {
              // Friend ids go through the same parser as account codes, so the same spelling rules
              // hold for both.
              const auto id = parseUserCode(a[0]);
              if (!id) return fail("bad friend id \"" + a[0] + "\"");
              // Without --off the count is 0 and the friend becomes active; with it, waiting.
              return store.setFriendActive(*id, flags.count("--off") == 0) ? 0 : notFound("friend " + a[0]);
          }}},
        {"set-money",
         {"set-money FRIEND AMOUNT\n  Sets the money invited friend FRIEND brought (AMOUNT like 12.5).", 2, {}, {},
          [](Store& store, const auto& a, const auto&) {
              const auto id = parseUserCode(a[0]);
              if (!id) return fail("bad friend id \"" + a[0] + "\"");
              const auto cents = parseCents(a[1]);
              if (!cents) return fail("bad amount \"" + a[1] + "\"");
              return store.setFriendMoney(*id, *cents) ? 0 : notFound("friend " + a[0]);
          }}},
        {"friends",
         {"friends CODE\n  Lists the friends account CODE invited: id, active or waiting, money, nickname.", 1, {}, {},
          [](Store& store, const auto& a, const auto&) {
              const auto code = parseUserCode(a[0]);
              if (!code) return fail("bad account code \"" + a[0] + "\"");
              const auto list = store.friends(*code);
              // No list means no such account; an account without friends has an empty list and
              // prints just the header.
              if (!list) return notFound("account " + a[0]);
              std::printf("id\tstate\tmoney\tnickname\n");
              for (const InvitedFriend& f : *list) {
                  std::printf("%lld\t%s\t%s\t%s\n", static_cast<long long>(f.id), f.active ? "active" : "waiting",
                              formatCents(f.cents).c_str(), cell(f.nickname).c_str());
              }
              return 0;
          }}},
        {"withdrawals",
         {"withdrawals [--state STATE] [--payee]\n  Lists withdrawals (all, or those in STATE): id, account, amount, "
          "the invite money\n  held, state, time, the client address it came from, the addresses the account\n"
          "  logged in from, and a flag: \"NEW-ADDRESS\" when the account never logged in from\n"
          "  that address (review it before paying). --payee adds the payment account, name\n  and phone.",
          0, {"--payee"}, {"--state"},
          [](Store& store, const auto&, const auto& flags) {
              // Left empty, it asks the store for withdrawals in every state.
              std::optional<int> state;
              if (flags.count("--state")) {
                  state = parseState(flags.at("--state"));
                  if (!state) return fail("bad state \"" + flags.at("--state") + "\"");
              }
              const bool payee = flags.count("--payee") > 0;
              // Header and rows must keep the same columns in the same order: nine, and three more
              // with --payee.
              std::printf(payee ? "id\tcode\tamount\theld\tstate\tcreated\taddress\tlogins\tflag\taccount\tname\tphone\n"
                                : "id\tcode\tamount\theld\tstate\tcreated\taddress\tlogins\tflag\n");
              for (const Withdrawal& w : store.withdrawals(state)) {
                  std::string logins;
                  // The separator is empty before the first address, so two addresses give "A,B"
                  // with no comma at either end.
                  for (const std::string& a : store.loginAddresses(w.code)) logins += (logins.empty() ? "" : ",") + a;
                  // Empty cells are printed as "-" to keep the columns visible. The temporary
                  // strings behind the c_str() calls live until the whole printf call has
                  // finished.
                  std::printf("%lld\t%lld\t%s\t%s\t%s\t%s\t%s\t%s\t%s", static_cast<long long>(w.id),
                              static_cast<long long>(w.code), formatCents(w.cents).c_str(),
                              formatCents(w.heldCents).c_str(), stateName(w.state), dateOf(w.createdAt).c_str(),
                              w.address.empty() ? "-" : cell(w.address).c_str(),
                              logins.empty() ? "-" : cell(logins).c_str(), w.addressLoggedIn ? "-" : "NEW-ADDRESS");
                  // Continues the row begun above, which is why the line break is printed
                  // separately afterwards.
                  if (payee) {
                      std::printf("\t%s\t%s\t%s", cell(w.payee.account).c_str(), cell(w.payee.name).c_str(),
                                  cell(w.payee.phone).c_str());
                  }
                  std::printf("\n");
              }
              return 0;
          }}},
        {"settle",
         {"settle WITHDRAWAL STATE\n  Sets the state of a withdrawal: reviewing, paid, refused or paying (or 0-3).", 2,
          {}, {},
          [](Store& store, const auto& a, const auto&) {
              const auto id = parseUserCode(a[0]);
              if (!id) return fail("bad withdrawal id \"" + a[0] + "\"");
              const auto state = parseState(a[1]);
              if (!state) return fail("bad state \"" + a[1] + "\"");
              return store.settle(*id, *state) ? 0 : notFound("withdrawal " + a[0]);
          }}},
    };
    return table;
}

}  // namespace

int adminMain(const std::vector<std::string>& args) {
    std::string db;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kAdminUsage, stdout);
            return 0;
        }
        // The first word that is not --db is taken as the command, so "--db X accounts" leaves i
        // at 2.
        if (args[i] != "--db") break;
        if (i + 1 >= args.size() || args[i + 1].empty()) return fail("--db needs a value");
        db = args[++i];
    }
    if (i >= args.size()) {
        std::fprintf(stderr, "pebblix-server admin: which command?\n\n%s", kAdminUsage);
        return kExitUsage;
    }
    const auto found = commands().find(args[i]);
    if (found == commands().end()) {
        std::fprintf(stderr, "pebblix-server admin: unknown command \"%s\"\n\n%s", args[i].c_str(), kAdminUsage);
        return kExitUsage;
    }
    const Command& command = found->second;
    std::vector<std::string> positional;
    std::map<std::string, std::string> flags;
    // Steps past the command word first; flags and positional words may then come in any order.
    for (++i; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::printf("usage: pebblix-server admin [--db ...] %s\n", command.usage);
            return 0;
        }
        if (a == "--db") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return fail("--db needs a value");
            // Also accepted after the command; the last --db given wins.
            db = args[++i];
        } else if (std::find(command.flags.begin(), command.flags.end(), a) != command.flags.end()) {
            flags[a] = "";
        } else if (std::find(command.valued.begin(), command.valued.end(), a) != command.valued.end()) {
            // The next word is taken as the value whatever it looks like, even an empty one or one
            // that starts with dashes; judging it is left to the command.
            if (i + 1 >= args.size()) return fail(a + " needs a value");
            flags[a] = args[++i];
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            // Just words longer than "--" that begin with it are refused here. "-5" counts as
            // positional and reaches the command's own parser.
            return fail("unknown flag \"" + a + "\" for " + found->first);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != command.arguments) {
        std::fprintf(stderr, "pebblix-server admin: wrong number of arguments\nusage: pebblix-server admin [--db ...] %s\n",
                     command.usage);
        return kExitUsage;
    }
    // Covers both opening the store and running the command, so an exception from either becomes a
    // message and a failure code. The store is released on both ways out.
    try {
        // An empty db can only mean that --db was not given, since empty values were refused
        // above.
        std::unique_ptr<Store> store = openStore(db.empty() ? defaultDatabase() : db);
        return command.run(*store, positional, flags);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pebblix-server admin: %s\n", e.what());
        return kExitFailure;
    }
}

}  // namespace gameserver
