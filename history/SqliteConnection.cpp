/*
 * Turns SQLite result codes into thrown SqliteErrors and ties each handle to the lifetime of one
 * object. A Connection opens the file and a Statement prepares one SQL text on its handle, to be
 * bound, stepped and then read by column. A WriteTransaction puts several statements under one
 * commit. Statements and transactions must end before their connection does: a Statement keeps the
 * raw handle, a WriteTransaction a reference.
 */
#include "history/SqliteConnection.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace history::sqlite {

namespace {

// SQLite tells a full disk as "database or disk is full" or, when a write of its own fails,
// as "disk I/O error"; the system's own words say what to do about it.
std::string messageOf(sqlite3* db, int code, const char* message) {
    // The low byte of an extended code is the primary one: SQLITE_IOERR_WRITE, 778, gives 10,
    // SQLITE_IOERR.
    const int primary = code & 0xff;
    if (primary == SQLITE_FULL ||
        (primary == SQLITE_IOERR && db != nullptr && sqlite3_system_errno(db) == ENOSPC))
        return std::strerror(ENOSPC);
    return message;
}

// The text is read from the handle, so this must run before another call on the connection
// replaces it.
[[noreturn]] void fail(sqlite3* db, int code) {
    throw SqliteError{
        code & 0xff,
        messageOf(db, code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code))};
}

void check(sqlite3* db, int code) {
    if (code != SQLITE_OK)
        fail(db, code);
}

// A writer waits this long for another writer (another runner, the dialog) before giving up.
constexpr int busyTimeoutMs = 10'000;

} // namespace

Connection::Connection(const std::string& path) {
    const int code = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. The message is copied before
        // the close frees it, and the close happens here because the destructor does not run for a
        // constructor that throws.
        SqliteError error{
            code & 0xff,
            messageOf(db_, code, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code))};
        sqlite3_close(db_);
        db_ = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

Connection::~Connection() {
    sqlite3_close(db_);
}

// The source is left with null, which sqlite3_close accepts, so the handle is closed once.
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void Connection::execute(const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        // sqlite3_exec allocated this text: copy it into the error first, then free it.
        SqliteError error{
            code & 0xff, messageOf(db_, code, message != nullptr ? message : sqlite3_errstr(code))};
        sqlite3_free(message);
        throw error;
    }
}

// No row and a NULL both give 0, the same as a stored 0.
std::int64_t Connection::integer(const char* sql) {
    Statement statement(*this, sql);
    return statement.step() ? statement.integer(0) : 0;
}

std::int64_t Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

// Only the first statement in sql is prepared; use execute for several.
Statement::Statement(Connection& connection, const char* sql) : db_(connection.handle()) {
    check(db_, sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr));
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void Statement::bind(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(statement_, index, value));
}

void Statement::bind(int index, double value) {
    check(db_, sqlite3_bind_double(statement_, index, value));
}

void Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need only last for this call.
    check(db_, sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8));
}

void Statement::bind(int index, const std::optional<std::string>& text) {
    // The explicit view picks the text overload; a plain std::string would fit the view and the
    // optional equally well.
    if (text)
        bind(index, std::string_view(*text));
    else
        bindNull(index);
}

void Statement::bindNull(int index) {
    check(db_, sqlite3_bind_null(statement_, index));
}

bool Statement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(db_, code);
}

// Ask this before reading the column as another type, since a conversion leaves the reported type
// undefined.
bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string Statement::text(int column) const {
    // The text comes first because it may convert the value to UTF-8; the size is then that of the
    // converted bytes.
    const auto* bytes = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

WriteTransaction::WriteTransaction(Connection& connection) : connection_(connection) {
    connection_.execute("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    if (done_)
        return;
    try {
        connection_.execute("ROLLBACK");
    } catch (const SqliteError&) {
        // SQLite has rolled back already when a statement's failure ended the transaction.
    }
}

void WriteTransaction::commit() {
    connection_.execute("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    done_ = true;
}

} // namespace history::sqlite
