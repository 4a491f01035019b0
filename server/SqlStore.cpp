/*
 * Answers each store operation by borrowing a pooled connection through a Lease, running SQL on it
 * and turning the text rows into structs. The constructor opens the first connection and upgrades
 * the schema before an operation can run; further connections are opened on demand up to a limit,
 * after which callers wait. The idle list and the count of open connections are shared under one
 * mutex, while the SQL itself runs outside it. What must hold between servers rests on unique keys
 * and ON CONFLICT in the database, not on that mutex.
 */
#include "SqlStore.h"

#include <ctime>

namespace gameserver {

namespace {

// NULL and empty text read as 0. Text that is no number, or does not fit 64 bits, makes std::stoll
// throw its own exceptions, not StoreError.
int64_t toInt(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    return std::stoll(*text);
}

std::string str(const std::optional<std::string>& text) { return text ? *text : std::string(); }

// Reads by position, so the indexes must follow the column order of kWithdrawalColumns.
Withdrawal withdrawalOf(const SqlConnection::Row& row) {
    Withdrawal w;
    w.id = toInt(row[0]);
    w.code = toInt(row[1]);
    w.cents = toInt(row[2]);
    w.state = static_cast<int>(toInt(row[3]));
    w.createdAt = toInt(row[4]);
    w.payee.account = str(row[5]);
    w.payee.name = str(row[6]);
    w.payee.phone = str(row[7]);
    return w;
}

// Ends in a space because callers append their WHERE or ORDER BY directly.
const char* kWithdrawalColumns =
    "SELECT id, code, cents, state, created_at, payee_account, payee_name, payee_phone FROM withdrawals ";

// Needs the outer query to name accounts "a". Active friends of 6000 and 4500 and an inactive one
// of 3000 give 10500; with no active friend SUM is NULL, which COALESCE turns into 0.
const char* kInviteMoney =
    "COALESCE((SELECT SUM(f.cents) FROM friends f WHERE f.inviter = a.code AND f.active = 1), 0)";

}  // namespace

// A connection borrowed from the pool for one operation; a broken one is
// dropped instead of returned.
class SqlStore::Lease {
public:
    explicit Lease(SqlStore& store) : _store(store), _connection(store.acquire()) {}
    // Runs on exceptions too, so a failed operation still gives its place in the pool back. An
    // operation should hold one lease at a time: waiting for a second while the pool is exhausted
    // could block forever.
    ~Lease() { _store.release(std::move(_connection)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection* operator->() { return _connection.get(); }

private:
    SqlStore& _store;
    std::unique_ptr<SqlConnection> _connection;
};

SqlStore::SqlStore(Opener opener, SqlDialect dialect, size_t maxConnections)
    : _opener(std::move(opener)), _dialect(std::move(dialect)), _maxConnections(maxConnections) {
    // No lock is needed here, as no other thread can have the store yet. The connection joins the
    // pool only after the upgrade, and an exception from either step leaves no store behind.
    std::unique_ptr<SqlConnection> first = _opener();
    upgradeSchema(*first);
    _open = 1;
    _idle.push_back(std::move(first));
}

// No operation may still be running at this point, since its lease would return a connection to a
// destroyed pool.
SqlStore::~SqlStore() = default;

// Prefers an idle connection, then opens a new one while below the limit, and otherwise waits
// without a timeout for release().
std::unique_ptr<SqlConnection> SqlStore::acquire() {
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _returned.wait(lock, [this] { return !_idle.empty() || _open < _maxConnections; });
        if (!_idle.empty()) {
            std::unique_ptr<SqlConnection> connection = std::move(_idle.back());
            _idle.pop_back();
            return connection;
        }
        // Reserves the place under the lock before the slow open outside it. With 63 of 64 open,
        // the first of two callers makes it 64 and the second waits, so the limit holds.
        ++_open;
    }
    try {
        return _opener();
    } catch (...) {
        std::lock_guard<std::mutex> lock(_mutex);
        // Gives the reserved place back and wakes one waiter, which may now try to open a
        // connection itself.
        --_open;
        _returned.notify_one();
        throw;
    }
}

// _open counts idle, borrowed and just opening connections, so it falls only when one is dropped.
// Both branches let one waiter go on: it finds either an idle connection or a free place.
void SqlStore::release(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (connection && !connection->broken()) {
        _idle.push_back(std::move(connection));
    } else {
        --_open;
    }
    _returned.notify_one();
}

// Runs all outstanding steps in one transaction, so a failure leaves the schema at its former
// version. The stored version is the number of steps already run: at version 1 with three steps,
// steps 1 and 2 run and the version ends at 3. New steps must therefore be appended; editing an
// old one does not reach databases that have passed it.
void SqlStore::upgradeSchema(SqlConnection& connection) {
    connection.execute("schema", _dialect.beginWrite);
    try {
        // Comes before the version is read, so that a server starting at the same time cannot act
        // on the same old version.
        if (!_dialect.lockSchema.empty()) connection.execute("schema", _dialect.lockSchema);
        connection.execute("schema", "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const auto rows = connection.run("schema", "SELECT version FROM schema_version", {});
        size_t version = rows.empty() ? 0 : static_cast<size_t>(toInt(rows[0][0]));
        if (rows.empty()) connection.execute("schema", "INSERT INTO schema_version (version) VALUES (0)");
        for (; version < _dialect.schemaSteps.size(); ++version) {
            connection.execute("schema", _dialect.schemaSteps[version]);
            connection.run("schema", "UPDATE schema_version SET version = CAST($1 AS INTEGER)",
                           {std::to_string(version + 1)});
        }
        connection.execute("schema", "COMMIT");
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that caused it.
        try {
            connection.execute("schema", "ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// Looks first, so a returning player's login writes nothing. The statements run without a
// surrounding transaction; the unique identity settles simultaneous first logins.
int64_t SqlStore::accountFor(const std::string& identity) {
    Lease db(*this);
    auto rows = db->run("login", "SELECT code FROM accounts WHERE identity = $1", {identity});
    if (!rows.empty()) return toInt(rows[0][0]);
    // RETURNING gives a row only if this call inserted the account; an empty result means the
    // identity was already there.
    rows = db->run("login",
                   "INSERT INTO accounts (identity, created_at) VALUES ($1, CAST($2 AS BIGINT)) "
                   "ON CONFLICT (identity) DO NOTHING RETURNING code",
                   {identity, std::to_string(std::time(nullptr))});
    if (!rows.empty()) return toInt(rows[0][0]);
    // Another server made it between the two statements.
    rows = db->run("login", "SELECT code FROM accounts WHERE identity = $1", {identity});
    if (rows.empty()) throw StoreError("login: the account vanished");
    return toInt(rows[0][0]);
}

// An empty nickname is passed on as it is; defaultNickname() is not applied here.
std::optional<AccountInfo> SqlStore::account(int64_t code) {
    Lease db(*this);
    const auto rows = db->run("account",
                              std::string("SELECT a.code, a.nickname, ") + kInviteMoney +
                                  " FROM accounts a WHERE a.code = CAST($1 AS BIGINT)",
                              {std::to_string(code)});
    if (rows.empty()) return std::nullopt;
    AccountInfo info;
    info.code = toInt(rows[0][0]);
    info.nickname = str(rows[0][1]);
    info.inviteCents = toInt(rows[0][2]);
    return info;
}

// The LEFT JOIN tells two cases apart: an unknown account gives no rows, an account without
// friends gives one row whose friend columns are NULL. The first returns nothing, the second an
// empty list.
std::optional<std::vector<InvitedFriend>> SqlStore::friends(int64_t code) {
    Lease db(*this);
    const auto rows = db->run("friends",
                              "SELECT f.id, f.nickname, f.cents, f.active FROM accounts a "
                              "LEFT JOIN friends f ON f.inviter = a.code WHERE a.code = CAST($1 AS BIGINT) "
                              "ORDER BY f.id",
                              {std::to_string(code)});
    if (rows.empty()) return std::nullopt;
    std::vector<InvitedFriend> list;
    for (const auto& row : rows) {
        if (!row[0]) continue;  // the account has no friends
        InvitedFriend f;
        f.id = toInt(row[0]);
        f.inviter = code;
        f.nickname = str(row[1]);
        f.cents = toInt(row[2]);
        f.active = toInt(row[3]) != 0;
        list.push_back(std::move(f));
    }
    return list;
}

std::optional<Withdrawal> SqlStore::withdrawal(int64_t code) {
    Lease db(*this);
    const auto rows = db->run("withdrawal", std::string(kWithdrawalColumns) + "WHERE code = CAST($1 AS BIGINT)",
                              {std::to_string(code)});
    // The unique code column allows one row at most.
    if (rows.empty()) return std::nullopt;
    return withdrawalOf(rows[0]);
}

// Checks and insert share one write transaction, and the sum that was tested is the sum that is
// stored. Friends worth 6000 and 4000 reach the threshold of 10000 exactly and pass; 9999 gives
// NotEnough.
WithdrawOutcome SqlStore::withdraw(int64_t code, const Payee& payee, int64_t now) {
    Lease db(*this);
    const std::string codeText = std::to_string(code);
    db->execute("withdraw", _dialect.beginWrite);
    try {
        const auto rows = db->run("withdraw",
                                  std::string("SELECT ") + kInviteMoney +
                                      ", (SELECT COUNT(*) FROM withdrawals w WHERE w.code = a.code) "
                                      "FROM accounts a WHERE a.code = CAST($1 AS BIGINT)",
                                  {codeText});
        WithdrawOutcome outcome = WithdrawOutcome::Made;
        if (rows.empty()) {
            outcome = WithdrawOutcome::NoAccount;
        } else if (toInt(rows[0][1]) > 0) {
            outcome = WithdrawOutcome::AlreadyMade;
        } else if (toInt(rows[0][0]) < kWithdrawThresholdCents) {
            outcome = WithdrawOutcome::NotEnough;
        } else {
            // The unique code decides between servers that got here at once.
            const auto made = db->run("withdraw",
                                      "INSERT INTO withdrawals (code, cents, state, created_at, payee_account, "
                                      "payee_name, payee_phone) VALUES (CAST($1 AS BIGINT), CAST($2 AS BIGINT), 0, "
                                      "CAST($3 AS BIGINT), $4, $5, $6) ON CONFLICT (code) DO NOTHING RETURNING id",
                                      {codeText, str(rows[0][0]), std::to_string(now), payee.account, payee.name,
                                       payee.phone});
            if (made.empty()) outcome = WithdrawOutcome::AlreadyMade;
        }
        // Refusals commit as well: the transaction must end before the lease returns the
        // connection to the pool.
        db->execute("withdraw", "COMMIT");
        return outcome;
    } catch (...) {
        try {
            // A broken connection is skipped, as the lease drops it. The lease was taken outside
            // the try block, so it is still held here.
            if (!db->broken()) db->execute("withdraw", "ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// Inserting from a SELECT on accounts makes an unknown code insert nothing and return nothing,
// instead of failing on the foreign key. Negative cents violate the table's CHECK and surface as
// StoreError.
std::optional<int64_t> SqlStore::addFriend(int64_t code, const std::string& nickname, int64_t cents, bool active) {
    Lease db(*this);
    const auto rows = db->run("add friend",
                              "INSERT INTO friends (inviter, nickname, cents, active) SELECT a.code, $2, "
                              "CAST($3 AS BIGINT), CAST($4 AS INTEGER) FROM accounts a "
                              "WHERE a.code = CAST($1 AS BIGINT) RETURNING id",
                              {std::to_string(code), nickname, std::to_string(cents), active ? "1" : "0"});
    if (rows.empty()) return std::nullopt;
    return toInt(rows[0][0]);
}

// RETURNING gives a row for a matched friend even if the value stays the same, so true means that
// the friend exists, not that something changed.
bool SqlStore::setFriendActive(int64_t friendId, bool active) {
    Lease db(*this);
    return !db->run("activate friend",
                    "UPDATE friends SET active = CAST($2 AS INTEGER) WHERE id = CAST($1 AS BIGINT) RETURNING id",
                    {std::to_string(friendId), active ? "1" : "0"})
                .empty();
}

// A withdrawal already made keeps its amount, because withdraw() stored a copy of the sum.
bool SqlStore::setFriendMoney(int64_t friendId, int64_t cents) {
    Lease db(*this);
    return !db->run("set friend money",
                    "UPDATE friends SET cents = CAST($2 AS BIGINT) WHERE id = CAST($1 AS BIGINT) RETURNING id",
                    {std::to_string(friendId), std::to_string(cents)})
                .empty();
}

bool SqlStore::setNickname(int64_t code, const std::string& nickname) {
    Lease db(*this);
    return !db->run("set nickname", "UPDATE accounts SET nickname = $2 WHERE code = CAST($1 AS BIGINT) RETURNING code",
                    {std::to_string(code), nickname})
                .empty();
}

std::vector<AccountInfo> SqlStore::accounts() {
    Lease db(*this);
    const auto rows =
        db->run("accounts", std::string("SELECT a.code, a.nickname, ") + kInviteMoney + " FROM accounts a ORDER BY a.code",
                {});
    std::vector<AccountInfo> list;
    // The values follow the field order of AccountInfo; reordering its fields would break this.
    for (const auto& row : rows) list.push_back({toInt(row[0]), str(row[1]), toInt(row[2])});
    return list;
}

std::vector<Withdrawal> SqlStore::withdrawals(std::optional<int> state) {
    Lease db(*this);
    // Tests whether a state was given, not its value: 0 filters for Reviewing, and only an absent
    // state lists all.
    const auto rows = state ? db->run("withdrawals",
                                      std::string(kWithdrawalColumns) + "WHERE state = CAST($1 AS INTEGER) ORDER BY id",
                                      {std::to_string(*state)})
                            : db->run("withdrawals", std::string(kWithdrawalColumns) + "ORDER BY id", {});
    std::vector<Withdrawal> list;
    for (const auto& row : rows) list.push_back(withdrawalOf(row));
    return list;
}

// States outside 0 to 3 violate the table's CHECK and throw StoreError; false means that the id is
// unknown.
bool SqlStore::settle(int64_t withdrawalId, int state) {
    Lease db(*this);
    return !db->run("settle",
                    "UPDATE withdrawals SET state = CAST($2 AS INTEGER) WHERE id = CAST($1 AS BIGINT) RETURNING id",
                    {std::to_string(withdrawalId), std::to_string(state)})
                .empty();
}

// Accounts come first because the other tables refer to them. The UNIQUE columns identity and code
// are what the ON CONFLICT clauses above depend on. The result holds several statements, so it
// must go through execute().
std::string firstSchema(const std::string& accountKey, const std::string& key, const std::string& integer) {
    return "CREATE TABLE accounts (\n"
           "    code " + accountKey + ",\n"
           "    identity TEXT NOT NULL UNIQUE,\n"
           "    nickname TEXT NOT NULL DEFAULT '',\n"
           "    created_at " + integer + " NOT NULL\n"
           ");\n"
           "CREATE TABLE friends (\n"
           "    id " + key + ",\n"
           "    inviter " + integer + " NOT NULL REFERENCES accounts (code),\n"
           "    nickname TEXT NOT NULL,\n"
           "    cents " + integer + " NOT NULL CHECK (cents >= 0),\n"
           "    active INTEGER NOT NULL DEFAULT 0 CHECK (active IN (0, 1))\n"
           ");\n"
           "CREATE INDEX friends_by_inviter ON friends (inviter, id);\n"
           "CREATE TABLE withdrawals (\n"
           "    id " + key + ",\n"
           "    code " + integer + " NOT NULL UNIQUE REFERENCES accounts (code),\n"
           "    cents " + integer + " NOT NULL,\n"
           "    state INTEGER NOT NULL DEFAULT 0 CHECK (state BETWEEN 0 AND 3),\n"
           "    created_at " + integer + " NOT NULL,\n"
           "    payee_account TEXT NOT NULL,\n"
           "    payee_name TEXT NOT NULL,\n"
           "    payee_phone TEXT NOT NULL\n"
           ");\n";
}

std::string defaultNickname(int64_t code) { return "Player " + std::to_string(code); }

std::unique_ptr<Store> openStore(const std::string& url) {
    // rfind with position 0 matches only at the start. "sqlite:data/game.db" leaves "data/game.db"
    // after the 7 characters of the prefix.
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) throw StoreError("the sqlite: store needs a file path (sqlite:PATH)");
        return openSqliteStore(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return openPostgresStore(url);
    // The message does not repeat the text, since a database URL can carry a password.
    throw StoreError("unknown kind of database (use sqlite:PATH or postgresql://...)");
}

}  // namespace gameserver
