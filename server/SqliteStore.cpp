// The SQLite store: one file, written ahead (WAL) so that readers never wait
// for the writer; transactions that write take the write lock at their start.
#include <sqlite3.h>

#include <filesystem>
#include <unordered_map>

#include "SqlStore.h"

namespace gameserver {

namespace {

// Keeps its prepared statements for reuse. It is opened without SQLite's own mutex, so it relies
// on the pool lending it to one thread at a time.
class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // The message belongs to the handle, so it is copied before the close; without a
            // handle only the code's general text is available.
            const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
            sqlite3_close(_db);
            _db = nullptr;
            throw StoreError("cannot open the SQLite database " + path + ": " + message);
        }
        // Waits up to 10 seconds for another connection's lock before reporting busy. Set first,
        // because switching to WAL can meet a lock too.
        sqlite3_busy_timeout(_db, 10000);
        execute("open", "PRAGMA journal_mode = WAL");
        execute("open", "PRAGMA synchronous = NORMAL");
        // SQLite keeps this setting per connection, so each new one must switch it on for
        // REFERENCES to be enforced.
        execute("open", "PRAGMA foreign_keys = ON");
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

SqlDialect sqliteDialect() {
    SqlDialect dialect;
    // Takes the write lock at the start, where the busy timeout applies; a transaction that reads
    // first can fail at its first write if another connection has written meanwhile. It also
    // serialises schema upgrades, so lockSchema stays empty.
    dialect.beginWrite = "BEGIN IMMEDIATE";
    // An INTEGER key holds 64 bits; AUTOINCREMENT never hands out a code twice.
    const std::string key = "INTEGER PRIMARY KEY AUTOINCREMENT";
    // sqlite_sequence holds the last key used, so 100000 makes the first account 100001.
    dialect.schemaSteps.push_back(firstSchema(key, key, "INTEGER") +
                                  "INSERT INTO sqlite_sequence (name, seq) VALUES ('accounts', 100000);");
    return dialect;
}

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    // A failure here is left to show up as the error of opening the file. A bare file name has no
    // parent and needs no directory.
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    // The path is captured by value because the store calls the opener long after this function
    // returns.
    return std::make_unique<SqlStore>([path] { return std::make_unique<SqliteConnection>(path); }, sqliteDialect(),
                                      64);
}

}  // namespace gameserver
