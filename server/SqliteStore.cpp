// The SQLite store: one file, written ahead (WAL) so that readers never wait
// for the writer; transactions that write take the write lock at their start.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <unordered_map>

#include "SqlStore.h"

namespace gameserver {

namespace {

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
            sqlite3_close(_db);
            _db = nullptr;
            throw StoreError("cannot open the SQLite database " + path + ": " + message);
        }
        sqlite3_busy_timeout(_db, 10000);
        execute("open", "PRAGMA journal_mode = WAL");
        execute("open", "PRAGMA synchronous = NORMAL");
        execute("open", "PRAGMA foreign_keys = ON");
        // The log is cut back to this size whenever it is reset; checkpoints
        // run on a thread of their own, not in the writer's commits.
        execute("open", "PRAGMA journal_size_limit = 16777216");
        execute("open", "PRAGMA wal_autocheckpoint = 0");
    }

    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a handle that still has some.
        for (auto& [sql, statement] : _statements) sqlite3_finalize(statement);
        sqlite3_close(_db);
    }

    std::vector<Row> run(const char* operation, const std::string& sql,
                         const std::vector<std::string>& params) override {
        sqlite3_stmt* statement = prepare(operation, sql);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLITE_STATIC makes no copy. The texts in params live until this call returns, and
            // old bindings are cleared before the next use.
            sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                              SQLITE_STATIC);
        }
        std::vector<Row> rows;
        // Steps to the end even when one row would do, because a statement outside a transaction
        // commits only once it completes.
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                sqlite3_reset(statement);
                fail(operation, rc);
            }
            const int columns = sqlite3_column_count(statement);
            Row row(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // Leaves the optional empty, which keeps NULL distinct from empty text.
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) continue;
                // The text is fetched before its length, as the conversion can change the byte
                // count. An integer 10500 arrives as "10500".
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row[static_cast<size_t>(c)] = std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c)));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        return rows;
    }

    void execute(const char* operation, const std::string& sql) override {
        // Runs every statement in the string, which schema steps need; a prepared statement would
        // cover just the first.
        const int rc = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(operation, rc);
    }

    // A local file has no link to lose, so release() puts these connections back in the pool.
    bool broken() const override { return false; }

private:
    // The cache is keyed by the text with $ and grows with each distinct text, so values belong in
    // params. Every $ is replaced, even inside quotes, so a statement must not use it for anything
    // else.
    sqlite3_stmt* prepare(const char* operation, const std::string& sql) {
        auto found = _statements.find(sql);
        if (found != _statements.end()) return found->second;
        // Parameters are written $1, $2 ...; SQLite's ?1, ?2 bind by the same numbers.
        std::string text = sql;
        for (char& c : text) {
            if (c == '$') c = '?';
        }
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v2(_db, text.c_str(), static_cast<int>(text.size()), &statement, nullptr);
        if (rc != SQLITE_OK) fail(operation, rc);
        _statements.emplace(sql, statement);
        return statement;
    }

    // Uses the general text for the code rather than sqlite3_errmsg, whose details could name
    // parts of the statement.
    [[noreturn]] void fail(const char* operation, int rc) {
        throw StoreError(std::string(operation) + ": SQLite error " + std::to_string(rc) + " (" + sqlite3_errstr(rc) +
                         ")");
    }

    sqlite3* _db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
};

// The database holds payees' names, phones and accounts: its folder and
// files are for the server's user alone. A folder made here is private from
// the start; an existing one of ours is made private unless it is the working
// or home folder (then only the files are, and a warning says so).
void keepPrivate(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file = fs::absolute(path);
    const fs::path parent = file.parent_path();
    std::error_code ec;
    if (!fs::exists(parent, ec)) {
        fs::create_directories(parent, ec);
        ::chmod(parent.c_str(), 0700);
    } else {
        struct stat info {};
        const char* home = std::getenv("HOME");
        const bool shared = fs::equivalent(parent, fs::current_path(ec), ec) ||
                            (home && fs::equivalent(parent, fs::path(home), ec));
        if (::stat(parent.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
            if (!shared && info.st_uid == ::geteuid() && (info.st_mode & S_ISVTX) == 0) {
                ::chmod(parent.c_str(), 0700);
            } else {
                std::fprintf(stderr, "pebblix-server: warning: %s can be read by other users; keep the database in a "
                                     "folder of its own\n", parent.c_str());
            }
        }
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) ::chmod((file.string() + suffix).c_str(), 0600);
}

SqlDialect sqliteDialect(const std::string& path) {
    SqlDialect dialect;
    dialect.beginWrite = "BEGIN IMMEDIATE";
    // One writer, so writes never wait in the busy handler for each other.
    // Checkpoints (and the waits for the disk they bring) run beside it, one
    // after the other while writes go on; every 256 writes a short one on the
    // writer lets the log start again from its beginning, and the log is
    // truncated when it grows beyond 32 MB all the same (readers that never
    // stop can keep it from starting again).
    dialect.oneWriter = true;
    dialect.checkpoint = "PRAGMA wal_checkpoint(TRUNCATE)";
    dialect.checkpointEvery = 64;
    dialect.logFile = path + "-wal";
    dialect.logLimit = 32u << 20;
    dialect.resetEvery = 256;
    dialect.backgroundCheckpoint = "PRAGMA wal_checkpoint(PASSIVE)";
    // An INTEGER key holds 64 bits; AUTOINCREMENT never hands out a code twice.
    const std::string key = "INTEGER PRIMARY KEY AUTOINCREMENT";
    dialect.schemaSteps.push_back(firstSchema(key, key, "INTEGER") +
                                  "INSERT INTO sqlite_sequence (name, seq) VALUES ('accounts', 100000);");
    dialect.schemaSteps.push_back(secondSchema());
    return dialect;
}

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    keepPrivate(path);
    return std::make_unique<SqlStore>([path] { return std::make_unique<SqliteConnection>(path); }, sqliteDialect(path),
                                      64);
}

}  // namespace gameserver
