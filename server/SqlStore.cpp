/*
 * Keeps accounts, invited friends, logins and withdrawals in an SQL database described by a
 * SqlDialect. The operations hand their SQL as a function to use(), which runs it on a connection
 * leased from the pool or, for writes under a one-writer dialect, queues it in write(), where
 * waiting writes share a transaction on a separate connection. Steps that must hold together go
 * through inTransaction(), which opens nothing of its own inside such a batch. The constructor
 * upgrades the schema before an operation can run. _mutex guards the pool, _writeMutex the write
 * queue, and _checkpointRunning keeps background checkpoints and those after writes apart.
 */
#include "SqlStore.h"

#include <openssl/rand.h>

#include <sys/stat.h>

#include <exception>
#include <functional>
#include <type_traits>

namespace gameserver {

namespace {

// A null or empty column reads as 0, so code that must tell null from 0 tests the optional itself,
// as friends() does. Text that does not begin with a number makes std::stoll throw.
int64_t toInt(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    return std::stoll(*text);
}

std::string str(const std::optional<std::string>& text) { return text ? *text : std::string(); }

// Reads the columns by position, so their order here and in kWithdrawalColumns must change
// together.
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
    w.heldCents = toInt(row[8]);
    w.address = str(row[9]);
    w.addressLoggedIn = toInt(row[10]) > 0;
    return w;
}

// Ends in a space because callers append WHERE or ORDER BY directly. The subquery yields 0 or 1,
// since (code, address) is the primary key of logins: it tells whether the account has a login
// from the withdrawal's address.
const char* kWithdrawalColumns =
    "SELECT w.id, w.code, w.cents, w.state, w.created_at, w.payee_account, w.payee_name, w.payee_phone, "
    "w.held_cents, w.address, "
    "(SELECT COUNT(*) FROM logins l WHERE l.code = w.code AND l.address = w.address) FROM withdrawals w ";

// Works only in a query that names the accounts table a. SUM over no rows is null, which COALESCE
// turns into 0. With active friends of 300 and 500 cents and an inactive one of 200, the result is
// 800.
const char* kInviteMoney =
    "COALESCE((SELECT SUM(f.cents) FROM friends f WHERE f.inviter = a.code AND f.active = 1), 0)";

}  // namespace

// A connection borrowed from the pool for one operation; a broken one is
// dropped instead of returned.
class SqlStore::Lease {
public:
    explicit Lease(SqlStore& store) : _store(store), _connection(store.acquire()) {}
    ~Lease() { _store.release(std::move(_connection)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& operator*() { return *_connection; }

private:
    SqlStore& _store;
    std::unique_ptr<SqlConnection> _connection;
};

namespace {
// True on the writer's thread while it runs a write in its batch transaction.
thread_local bool t_inBatch = false;
}  // namespace

// Lives on the stack of the caller waiting in write(), while another caller's thread may run it.
// failure is set before done, so the owner can read it once write() returns.
struct SqlStore::WriteJob {
    std::function<void(SqlConnection&)> run;
    std::exception_ptr failure;
    bool done = false;
    std::condition_variable finished;
};

// The first write to arrive while no one writes does the writing: it takes
// every write waiting (its own first) into one transaction, and goes on
// while more wait; the others sleep until theirs is done.
void SqlStore::write(WriteJob& job) {
    std::unique_lock<std::mutex> lock(_writeMutex);
    _writeQueue.push_back(&job);
    // _writing turns false only under the lock and with the queue empty, so a job pushed while it
    // is true is picked up by the caller that is draining the queue.
    if (_writing) {
        job.finished.wait(lock, [&] { return job.done; });
        return;
    }
    _writing = true;
    while (!_writeQueue.empty()) {
        std::vector<WriteJob*> batch;
        // The cut at 256 bounds the transaction: with 300 jobs waiting, 256 commit first and the
        // other 44 go into the next batch.
        while (!_writeQueue.empty() && batch.size() < 256) {
            batch.push_back(_writeQueue.front());
            _writeQueue.pop_front();
        }
        // Released during the batch so that new writes can queue up; _writing still keeps other
        // threads away from _writer.
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        for (WriteJob* done : batch) {
            // The notification is sent with the lock held, so a woken caller cannot leave write()
            // and destroy its job, with the condition variable in it, before notify_one has
            // returned.
            done->done = true;
            if (done != &job) done->finished.notify_one();
        }
    }
    _writing = false;
}

// Gives each job a savepoint inside one transaction, so a job that fails is undone alone and the
// others can still commit. A failure of the transaction itself is reported to all jobs, also to
// those that had succeeded.
void SqlStore::writeBatch(const std::vector<WriteJob*>& batch) {
    try {
        // Opened on first use, and again after a failed rollback discarded it. It does not come
        // from the pool and is not counted in _open.
        if (!_writer) _writer = _opener();
        _writer->execute("write", _dialect.beginWrite);
        // Keeps inTransaction(), when called from a job, from beginning a second transaction. It
        // is reset on both ways out, because this thread belongs to a caller that may later use a
        // pooled connection.
        t_inBatch = true;
        for (WriteJob* job : batch) {
            _writer->execute("write", "SAVEPOINT job");
            try {
                job->run(*_writer);
                _writer->execute("write", "RELEASE job");
            } catch (...) {
                job->failure = std::current_exception();
                _writer->execute("write", "ROLLBACK TO job");
                // ROLLBACK TO undoes the job's work but leaves the savepoint standing, so it still
                // has to be released.
                _writer->execute("write", "RELEASE job");
            }
        }
        t_inBatch = false;
        _writer->execute("write", "COMMIT");
        wrote(*_writer, batch.size());
    } catch (...) {
        t_inBatch = false;
        // Nothing of the batch was kept.
        for (WriteJob* job : batch) job->failure = std::current_exception();
        try {
            if (_writer) _writer->execute("write", "ROLLBACK");
        } catch (...) {
            // The state of a connection that cannot even roll back is unknown, so it is dropped
            // and the next batch opens a new one.
            _writer.reset();
        }
    }
}

SqlStore::SqlStore(Opener opener, SqlDialect dialect, size_t maxConnections)
    : _opener(std::move(opener)), _dialect(std::move(dialect)), _maxConnections(maxConnections) {
    // The schema is brought up to date before this connection enters the pool. If either step
    // throws, construction fails with no thread started.
    std::unique_ptr<SqlConnection> first = _opener();
    upgradeSchema(*first);
    _open = 1;
    _idle.push_back(std::move(first));
    if (!_dialect.backgroundCheckpoint.empty()) _checkpointer = std::thread([this] { checkpointInBackground(); });
}

SqlStore::~SqlStore() {
    if (_checkpointer.joinable()) {
        {
            // _stopping is set under the mutex the thread holds while testing it, so the wake-up
            // cannot fall between its test and its wait. The join keeps the thread from outliving
            // the members it uses.
            std::lock_guard<std::mutex> lock(_checkpointMutex);
            _stopping = true;
        }
        _checkpointWake.notify_one();
        _checkpointer.join();
    }
}

void SqlStore::checkpointInBackground() {
    std::unique_ptr<SqlConnection> connection;
    std::unique_lock<std::mutex> lock(_checkpointMutex);
    while (!_stopping) {
        // While writes go on, one checkpoint follows the other; else it waits
        // for the next write.
        if (!_wroteSinceCheckpoint.exchange(false)) {
            // wrote() sets the flag and notifies without holding _checkpointMutex, so a
            // notification can be missed; the limit of one second bounds the delay.
            _checkpointWake.wait_for(lock, std::chrono::seconds(1),
                                     [this] { return _stopping || _wroteSinceCheckpoint.load(); });
            continue;
        }
        // The flag was cleared before the checkpoint starts, so a write that lands while it runs
        // sets it again and brings another round. Without the unlock the destructor could not set
        // _stopping until the checkpoint ended.
        lock.unlock();
        try {
            if (!connection) connection = _opener();
            std::lock_guard<std::mutex> running(_checkpointRunning);
            connection->run("checkpoint", _dialect.backgroundCheckpoint, {});
        } catch (const StoreError&) {
            connection.reset();
        }
        lock.lock();
    }
}

// Waits while no connection is idle and no slot is free. _open counts idle and lent connections
// together, including one that is still being opened.
std::unique_ptr<SqlConnection> SqlStore::acquire() {
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _returned.wait(lock, [this] { return !_idle.empty() || _open < _maxConnections; });
        if (!_idle.empty()) {
            std::unique_ptr<SqlConnection> connection = std::move(_idle.back());
            _idle.pop_back();
            return connection;
        }
        // The slot is claimed under the lock but the connection is opened after its release, so a
        // slow connect does not hold up callers that take or return others.
        ++_open;
    }
    try {
        return _opener();
    } catch (...) {
        // Gives the claimed slot back; without this each failed connect would shrink the pool for
        // good.
        std::lock_guard<std::mutex> lock(_mutex);
        --_open;
        _returned.notify_one();
        throw;
    }
}

void SqlStore::release(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (connection && !connection->broken()) {
        _idle.push_back(std::move(connection));
    } else {
        --_open;
    }
    // Right in both cases: the woken caller finds either an idle connection or a free slot.
    _returned.notify_one();
}

void SqlStore::dropIdle() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Lent connections stay counted: with _open at 5 and 3 idle, 2 remain, and release() takes
    // those off if they turn out broken.
    _open -= _idle.size();
    _idle.clear();
    _returned.notify_all();
}

// Runs work with a connection and returns its result, which cannot be void. work may run a second
// time after a lost connection, and under a one-writer dialect possibly on another caller's
// thread, so it must start afresh on each call and not rely on thread-local state of its caller.
template <class Work>
auto SqlStore::use(bool writes, Work&& work) -> decltype(work(std::declval<SqlConnection&>())) {
    using Result = decltype(work(std::declval<SqlConnection&>()));
    if (writes && _dialect.oneWriter) {
        std::optional<Result> result;
        WriteJob job;
        // Capturing by reference holds because write() does not return before the job is done.
        job.run = [&](SqlConnection& db) { result.emplace(work(db)); };
        write(job);
        // Must come before result is read: a job that threw may have left it empty, and one whose
        // batch failed to commit holds a value that was not kept.
        if (job.failure) std::rethrow_exception(job.failure);
        return std::move(*result);
    }
    // Makes at most two attempts, the second only when the first broke its connection; other
    // errors go to the caller at once. The lease ends with each pass, so the broken connection
    // gives up its slot before the next one is borrowed.
    for (int attempt = 0;; ++attempt) {
        Lease db(*this);
        try {
            return work(*db);
        } catch (const StoreError&) {
            // A lost connection: the others in the pool were lost with it.
            if (attempt > 0 || !(*db).broken()) throw;
            dropIdle();
        }
    }
}

// Commits when work returns and rolls back when it throws. The exception is passed on, so use()
// can still repeat the whole transaction on a new connection.
template <class Work>
auto SqlStore::inTransaction(SqlConnection& db, const char* operation, Work&& work) -> decltype(work()) {
    if (t_inBatch) return work();  // the writer's batch is the transaction, a savepoint this part
    db.execute(operation, _dialect.beginWrite);
    try {
        auto result = work();
        db.execute(operation, "COMMIT");
        return result;
    } catch (...) {
        try {
            // An error from the rollback is swallowed so that the caller sees the one that caused
            // it.
            if (!db.broken()) db.execute(operation, "ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// Keeps the write-ahead log from growing without end. The background
// checkpoints copy it into the database without stopping anyone, but readers
// that never stop can keep it from being reused; once it is over its limit it
// is checkpointed and cut back here, while no write runs.
void SqlStore::wrote(SqlConnection& writer, size_t writes) {
    if (!_checkpointer.joinable()) return;
    // Only the change from false to true wakes the thread; during a run of writes it finds the
    // flag set by itself.
    if (!_wroteSinceCheckpoint.exchange(true)) _checkpointWake.notify_one();
    if (_dialect.checkpoint.empty()) return;
    // Only the thread draining the write queue gets here, so one thread at a time touches these
    // counters.
    _writes += writes;
    _writesSinceReset += writes;
    const char* checkpoint = nullptr;
    // Spares a stat() call after every batch. Were checkpointEvery 1000, full batches of 256 would
    // reach it at the fourth, with 1024, and counting would restart from 0.
    if (_writes >= _dialect.checkpointEvery) {
        _writes = 0;
        struct stat info {};
        if (::stat(_dialect.logFile.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) > _dialect.logLimit) {
            checkpoint = _dialect.checkpoint.c_str();
        }
    }
    // A checkpoint between writes lets the next write start the log again
    // from its beginning; the background ones have done most of its work.
    if (!checkpoint && _writesSinceReset >= _dialect.resetEvery) checkpoint = _dialect.backgroundCheckpoint.c_str();
    if (!checkpoint) return;
    // Zeroed before the attempt, so a checkpoint that fails is not repeated after every batch.
    _writesSinceReset = 0;
    try {
        // Waits here for a background checkpoint to end, not in the database's
        // busy handler (which sleeps in steps of many milliseconds).
        std::lock_guard<std::mutex> running(_checkpointRunning);
        writer.run("checkpoint", checkpoint, {});
    } catch (const StoreError&) {
        // Tried again after the next writes.
    }
}

// Runs the steps this database has not had, in one transaction, so a failing step leaves the old
// version in place. The stored version is the number of steps done and so the index of the next:
// at version 1 with two steps, schemaSteps[1] runs and 2 is stored. Steps already applied must
// therefore keep their place, and new ones go at the end.
void SqlStore::upgradeSchema(SqlConnection& connection) {
    connection.execute("schema", _dialect.beginWrite);
    try {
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
        try {
            connection.execute("schema", "ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// Clears the top bit so that the value is a positive int64_t, and draws again when it has fewer
// than ten digits. Codes thus have 10 to 19 digits, which leaves 0 free to mean "none yet" in
// accountFor().
int64_t randomAccountCode() {
    constexpr uint64_t kSmallest = 1000000000;  // ten digits
    for (;;) {
        uint64_t value = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
            throw StoreError("login: no random numbers");
        }
        value &= 0x7fffffffffffffffull;
        if (value >= kSmallest) return static_cast<int64_t>(value);
    }
}

// Finds or makes the account and records the login in the same transaction, so a new account is
// not kept without its login.
int64_t SqlStore::accountFor(const std::string& identity, const std::string& address, int64_t now) {
    const std::string nowText = std::to_string(now);
    return use(true, [&](SqlConnection& db) {
        return inTransaction(db, "login", [&] {
            int64_t code = 0;
            for (int attempt = 0; code == 0; ++attempt) {
                auto rows = db.run("login", "SELECT code FROM accounts WHERE identity = $1", {identity});
                if (!rows.empty()) {
                    code = toInt(rows[0][0]);
                    break;
                }
                // Attempts 0 to 7 may each insert once; the ninth lookup is the last.
                if (attempt == 8) throw StoreError("login: no free account code");
                // Nothing is made when another server made the account first,
                // or (most unlikely) the code is taken; then look again.
                rows = db.run("login",
                              "INSERT INTO accounts (code, identity, created_at) VALUES (CAST($1 AS BIGINT), $2, "
                              "CAST($3 AS BIGINT)) ON CONFLICT DO NOTHING RETURNING code",
                              {std::to_string(randomAccountCode()), identity, nowText});
                if (!rows.empty()) code = toInt(rows[0][0]);
            }
            // The first login from an address makes a row with the default count of 1; later ones
            // keep first_at, move last_at and add 1. Three logins from one address leave one row
            // with count 3.
            db.run("login",
                   "INSERT INTO logins (code, address, first_at, last_at) VALUES (CAST($1 AS BIGINT), $2, "
                   "CAST($3 AS BIGINT), CAST($3 AS BIGINT)) ON CONFLICT (code, address) DO UPDATE "
                   "SET last_at = excluded.last_at, count = logins.count + 1",
                   {std::to_string(code), address, nowText});
            return code;
        });
    });
}

// An unknown code gives nothing, while an account without active friends is still found, with
// inviteCents 0.
std::optional<AccountInfo> SqlStore::account(int64_t code) {
    return use(false, [&](SqlConnection& db) -> std::optional<AccountInfo> {
        const auto rows = db.run("account",
                                 std::string("SELECT a.code, a.nickname, ") + kInviteMoney +
                                     " FROM accounts a WHERE a.code = CAST($1 AS BIGINT)",
                                 {std::to_string(code)});
        if (rows.empty()) return std::nullopt;
        AccountInfo info;
        info.code = toInt(rows[0][0]);
        info.nickname = str(rows[0][1]);
        info.inviteCents = toInt(rows[0][2]);
        return info;
    });
}

// The LEFT JOIN keeps two cases apart: an unknown account gives no rows and so no list, an account
// without friends gives one row of nulls, which the loop skips, and so an empty list.
std::optional<std::vector<InvitedFriend>> SqlStore::friends(int64_t code) {
    return use(false, [&](SqlConnection& db) -> std::optional<std::vector<InvitedFriend>> {
        const auto rows = db.run("friends",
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
    });
}

// At most one row can match, since code is unique in withdrawals.
std::optional<Withdrawal> SqlStore::withdrawal(int64_t code) {
    return use(false, [&](SqlConnection& db) -> std::optional<Withdrawal> {
        const auto rows = db.run("withdrawal", std::string(kWithdrawalColumns) + "WHERE w.code = CAST($1 AS BIGINT)",
                                 {std::to_string(code)});
        if (rows.empty()) return std::nullopt;
        return withdrawalOf(rows[0]);
    });
}

// An existing withdrawal is tested before the money, so an account that has one is told so even if
// its sum has since dropped below the threshold. The amount recorded is the fixed
// kWithdrawalCents; the invite money at that moment is kept beside it as held_cents.
WithdrawOutcome SqlStore::withdraw(int64_t code, const Payee& payee, const std::string& address, int64_t now) {
    const std::string codeText = std::to_string(code);
    return use(true, [&](SqlConnection& db) {
        return inTransaction(db, "withdraw", [&] {
            const auto rows = db.run("withdraw",
                                     std::string("SELECT ") + kInviteMoney +
                                         ", (SELECT COUNT(*) FROM withdrawals w WHERE w.code = a.code) "
                                         "FROM accounts a WHERE a.code = CAST($1 AS BIGINT)",
                                     {codeText});
            if (rows.empty()) return WithdrawOutcome::NoAccount;
            if (toInt(rows[0][1]) > 0) return WithdrawOutcome::AlreadyMade;
            if (toInt(rows[0][0]) < kWithdrawThresholdCents) return WithdrawOutcome::NotEnough;
            // The unique code decides between servers that got here at once.
            const auto made = db.run("withdraw",
                                     "INSERT INTO withdrawals (code, cents, held_cents, state, created_at, "
                                     "payee_account, payee_name, payee_phone, address) VALUES (CAST($1 AS BIGINT), "
                                     "CAST($2 AS BIGINT), CAST($3 AS BIGINT), 0, CAST($4 AS BIGINT), $5, $6, $7, $8) "
                                     "ON CONFLICT (code) DO NOTHING RETURNING id",
                                     {codeText, std::to_string(kWithdrawalCents), str(rows[0][0]), std::to_string(now),
                                      payee.account, payee.name, payee.phone, address});
            return made.empty() ? WithdrawOutcome::AlreadyMade : WithdrawOutcome::Made;
        });
    });
}

// The SELECT supplies the inviter, so an unknown code inserts nothing and returns nothing instead
// of breaking the foreign key. A single statement needs no inTransaction().
std::optional<int64_t> SqlStore::addFriend(int64_t code, const std::string& nickname, int64_t cents, bool active) {
    return use(true, [&](SqlConnection& db) -> std::optional<int64_t> {
        const auto rows = db.run("add friend",
                                 "INSERT INTO friends (inviter, nickname, cents, active) SELECT a.code, $2, "
                                 "CAST($3 AS BIGINT), CAST($4 AS INTEGER) FROM accounts a "
                                 "WHERE a.code = CAST($1 AS BIGINT) RETURNING id",
                                 {std::to_string(code), nickname, std::to_string(cents), active ? "1" : "0"});
        if (rows.empty()) return std::nullopt;
        return toInt(rows[0][0]);
    });
}

// RETURNING gives a row for a match even when the value stays the same, so the result says whether
// the friend exists, not whether anything changed. The setters below and settle() answer in the
// same way.
bool SqlStore::setFriendActive(int64_t friendId, bool active) {
    return use(true, [&](SqlConnection& db) {
        return !db.run("activate friend",
                       "UPDATE friends SET active = CAST($2 AS INTEGER) WHERE id = CAST($1 AS BIGINT) RETURNING id",
                       {std::to_string(friendId), active ? "1" : "0"})
                    .empty();
    });
}

bool SqlStore::setFriendMoney(int64_t friendId, int64_t cents) {
    return use(true, [&](SqlConnection& db) {
        return !db.run("set friend money",
                       "UPDATE friends SET cents = CAST($2 AS BIGINT) WHERE id = CAST($1 AS BIGINT) RETURNING id",
                       {std::to_string(friendId), std::to_string(cents)})
                    .empty();
    });
}

bool SqlStore::setNickname(int64_t code, const std::string& nickname) {
    return use(true, [&](SqlConnection& db) {
        return !db.run("set nickname",
                       "UPDATE accounts SET nickname = $2 WHERE code = CAST($1 AS BIGINT) RETURNING code",
                       {std::to_string(code), nickname})
                    .empty();
    });
}

std::vector<AccountInfo> SqlStore::accounts() {
    return use(false, [&](SqlConnection& db) {
        const auto rows = db.run(
            "accounts", std::string("SELECT a.code, a.nickname, ") + kInviteMoney + " FROM accounts a ORDER BY a.code",
            {});
        std::vector<AccountInfo> list;
        // Filled by position, so this rests on the order of AccountInfo's fields as well as on
        // that of the columns.
        for (const auto& row : rows) list.push_back({toInt(row[0]), str(row[1]), toInt(row[2])});
        return list;
    });
}

std::vector<Withdrawal> SqlStore::withdrawals(std::optional<int> state) {
    return use(false, [&](SqlConnection& db) {
        const auto rows =
            state ? db.run("withdrawals",
                           std::string(kWithdrawalColumns) + "WHERE w.state = CAST($1 AS INTEGER) ORDER BY w.id",
                           {std::to_string(*state)})
                  : db.run("withdrawals", std::string(kWithdrawalColumns) + "ORDER BY w.id", {});
        std::vector<Withdrawal> list;
        for (const auto& row : rows) list.push_back(withdrawalOf(row));
        return list;
    });
}

// Lists the latest login first, with the address deciding between equal times so that the order is
// stable. An unknown code gives an empty list.
std::vector<std::string> SqlStore::loginAddresses(int64_t code) {
    return use(false, [&](SqlConnection& db) {
        const auto rows = db.run("login addresses",
                                 "SELECT address FROM logins WHERE code = CAST($1 AS BIGINT) "
                                 "ORDER BY last_at DESC, address",
                                 {std::to_string(code)});
        std::vector<std::string> list;
        for (const auto& row : rows) list.push_back(str(row[0]));
        return list;
    });
}

// The CHECK in firstSchema() limits state to 0 to 3.
bool SqlStore::settle(int64_t withdrawalId, int state) {
    return use(true, [&](SqlConnection& db) {
        return !db.run("settle",
                       "UPDATE withdrawals SET state = CAST($2 AS INTEGER) WHERE id = CAST($1 AS BIGINT) RETURNING id",
                       {std::to_string(withdrawalId), std::to_string(state)})
                    .empty();
    });
}

// The parameters are SQL column types, inserted as they are. key must generate ids by itself, as
// the inserts into friends and withdrawals leave id out. The UNIQUE on withdrawals.code is what ON
// CONFLICT (code) in withdraw() rests on. accounts comes first because the other tables refer to
// it.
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

// Has to run after firstSchema(), whose withdrawals table it alters. The new columns need defaults
// because existing rows must satisfy NOT NULL. The last statement then sets held_cents of those
// rows to their own amount: a withdrawal of 500 cents gets 500.
std::string secondSchema() {
    return "CREATE TABLE logins (\n"
           "    code BIGINT NOT NULL REFERENCES accounts (code),\n"
           "    address TEXT NOT NULL,\n"
           "    first_at BIGINT NOT NULL,\n"
           "    last_at BIGINT NOT NULL,\n"
           "    count BIGINT NOT NULL DEFAULT 1,\n"
           "    PRIMARY KEY (code, address)\n"
           ");\n"
           "ALTER TABLE withdrawals ADD COLUMN held_cents BIGINT NOT NULL DEFAULT 0;\n"
           "ALTER TABLE withdrawals ADD COLUMN address TEXT NOT NULL DEFAULT '';\n"
           "UPDATE withdrawals SET held_cents = cents;\n";
}

std::string defaultNickname(int64_t code) { return "Player " + std::to_string(code); }

// rfind() from position 0 can match only at the start, so it tests for a prefix.
// "sqlite:data/game.db" loses its 7-character prefix and opens data/game.db, while a PostgreSQL
// URL is passed on whole.
std::unique_ptr<Store> openStore(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) throw StoreError("the sqlite: store needs a file path (sqlite:PATH)");
        return openSqliteStore(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return openPostgresStore(url);
    throw StoreError("unknown kind of database (use sqlite:PATH or postgresql://...)");
}

}  // namespace gameserver
