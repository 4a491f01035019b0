// The one implementation of Store over SQL; SQLite and PostgreSQL differ only
// in their connection and their schema statements.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Store.h"

namespace gameserver {

// One database connection, used by one thread at a time.
class SqlConnection {
public:
    using Row = std::vector<std::optional<std::string>>;

    virtual ~SqlConnection() = default;
    // Runs one statement whose parameters are written $1, $2 ... and bound as
    // text. Throws StoreError naming `operation` when the database fails.
    virtual std::vector<Row> run(const char* operation, const std::string& sql,
                                 const std::vector<std::string>& params) = 0;
    // Runs statements without parameters (schema, transaction control).
    virtual void execute(const char* operation, const std::string& sql) = 0;
    // True once the connection cannot be used again.
    virtual bool broken() const = 0;
};

struct SqlDialect {
    std::string beginWrite;                 // starts a transaction that will write
    std::string lockSchema;                 // run first in the schema transaction, may be empty
    std::vector<std::string> schemaSteps;   // step k brings the schema to version k + 1
    // One connection does all the writing (the database takes one writer at
    // a time anyway): the writes waiting are taken in the order they came,
    // several in one transaction, each in a savepoint of its own so that one
    // that fails leaves the others. Every
    // `checkpointEvery` writes, `checkpoint` runs on it when the file
    // `logFile` has grown beyond `logLimit` bytes.
    bool oneWriter = false;
    std::string checkpoint;
    size_t checkpointEvery = 0;
    std::string logFile;
    uint64_t logLimit = 0;
    // Every `resetEvery` writes the background checkpoint also runs on the
    // writer, between writes, so that the log can start again from its
    // beginning (readers permitting).
    size_t resetEvery = 0;
    // Run on a connection of its own, one after the other while writes go
    // on, so that the checkpoints on the writer have little left to do.
    std::string backgroundCheckpoint;
};

class SqlStore : public Store {
public:
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;

    // Opens one connection at once (so an unreachable database fails here) and
    // brings the schema up to date.
    SqlStore(Opener opener, SqlDialect dialect, size_t maxConnections);
    ~SqlStore() override;

    int64_t accountFor(const std::string& identity, const std::string& address, int64_t now) override;
    std::optional<AccountInfo> account(int64_t code) override;
    std::optional<std::vector<InvitedFriend>> friends(int64_t code) override;
    std::optional<Withdrawal> withdrawal(int64_t code) override;
    WithdrawOutcome withdraw(int64_t code, const Payee& payee, const std::string& address, int64_t now) override;

    std::optional<int64_t> addFriend(int64_t code, const std::string& nickname, int64_t cents, bool active) override;
    bool setFriendActive(int64_t friendId, bool active) override;
    bool setFriendMoney(int64_t friendId, int64_t cents) override;
    bool setNickname(int64_t code, const std::string& nickname) override;
    std::vector<AccountInfo> accounts() override;
    std::vector<Withdrawal> withdrawals(std::optional<int> state) override;
    std::vector<std::string> loginAddresses(int64_t code) override;
    bool settle(int64_t withdrawalId, int state) override;

private:
    class Lease;

    // Runs `work` on a connection (the writer when `writes` and the dialect has
    // one). When the connection was lost (the database restarted), the work is
    // tried once more on a fresh connection.
    template <class Work>
    auto use(bool writes, Work&& work) -> decltype(work(std::declval<SqlConnection&>()));
    template <class Work>
    auto inTransaction(SqlConnection& db, const char* operation, Work&& work) -> decltype(work());

    std::unique_ptr<SqlConnection> acquire();
    void release(std::unique_ptr<SqlConnection> connection);
    void dropIdle();
    void upgradeSchema(SqlConnection& connection);
    void wrote(SqlConnection& writer, size_t writes);

    Opener _opener;
    SqlDialect _dialect;
    size_t _maxConnections;
    std::mutex _mutex;
    std::condition_variable _returned;
    std::vector<std::unique_ptr<SqlConnection>> _idle;
    size_t _open = 0;
    // The writes waiting, and the one connection they are written on.
    struct WriteJob;
    void write(WriteJob& job);
    void writeBatch(const std::vector<WriteJob*>& batch);
    std::mutex _writeMutex;
    std::deque<WriteJob*> _writeQueue;
    bool _writing = false;
    std::unique_ptr<SqlConnection> _writer;
    size_t _writes = 0;
    size_t _writesSinceReset = 0;

    void checkpointInBackground();
    std::mutex _checkpointMutex;
    std::mutex _checkpointRunning;  // held while a checkpoint runs
    std::condition_variable _checkpointWake;
    bool _stopping = false;
    std::atomic<bool> _wroteSinceCheckpoint{false};
    std::thread _checkpointer;
};

// A random, unguessable account code: a positive 63-bit integer of at least
// ten digits (so never one of the codes counted up before).
int64_t randomAccountCode();

// The tables of the first schema version, in the database's words for the
// account key (its codes started at 100001), for the other generated keys and
// for a 64-bit integer.
std::string firstSchema(const std::string& accountKey, const std::string& key, const std::string& integer);
// The second version: the login addresses, and the client address and the
// money held beside each withdrawal.
std::string secondSchema();

std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& url);

}  // namespace gameserver
