#include "history/History.h"

#include "history/HistoryPath.h"
#include "history/SqliteConnection.h"
#include "platform/MachineInfo.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace history {

namespace {

using sqlite::Connection;
using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::WriteTransaction;

constexpr std::string_view leftAsItIs = "; it was left as it is";

const char* const layoutVersion1 = R"(
CREATE TABLE results(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  saved_at TEXT NOT NULL,
  label TEXT,
  result_json TEXT NOT NULL);
)";

// The figures come first and the JSON lives in its own table, so that listing ten thousand
// results reads their small rows and none of the JSON's pages.
const char* const layoutVersion2 = R"(
CREATE TABLE results(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  saved_at TEXT NOT NULL,
  label TEXT,
  n INTEGER NOT NULL,
  threads INTEGER NOT NULL,
  runs INTEGER NOT NULL,
  warmups INTEGER NOT NULL,
  median_us REAL NOT NULL,
  permutations_per_second REAL,
  program_version TEXT NOT NULL,
  walk TEXT,
  cpu_model TEXT NOT NULL,
  usable_processors INTEGER NOT NULL,
  memory_bytes INTEGER NOT NULL,
  kernel TEXT NOT NULL,
  machine_key TEXT NOT NULL);
CREATE TABLE result_json(
  id INTEGER PRIMARY KEY,
  json TEXT NOT NULL);
CREATE INDEX results_by_n ON results(n);
CREATE INDEX results_by_machine ON results(machine_key);
CREATE INDEX results_by_label ON results(label);
)";

// The placeholders are numbered in the order of the column list, and insert binds by those
// numbers, so a new column has to be added in both places.
const char* const insertResult = R"(
INSERT INTO results(id, saved_at, label, n, threads, runs, warmups, median_us,
                    permutations_per_second, program_version, walk, cpu_model,
                    usable_processors, memory_bytes, kernel, machine_key)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)
)";

// Inserts one result's rows; id NULL gives the next one.
std::int64_t insert(Connection& connection, std::optional<std::int64_t> id,
                    const std::string& savedAt, const std::optional<std::string>& label,
                    const ResultFigures& figures, std::string_view json) {
    // The two INSERTs below belong together, so the caller has to hold a transaction: save opens
    // one, and the upgrade runs inside prepareLayout's. Otherwise a failure between them could
    // leave figures without their JSON.
    Statement row(connection, insertResult);
    if (id)
        row.bind(1, *id);
    else
        row.bindNull(1);
    row.bind(2, std::string_view(savedAt));
    row.bind(3, label);
    row.bind(4, std::int64_t{figures.n});
    row.bind(5, std::int64_t{figures.threads});
    row.bind(6, std::int64_t{figures.runs});
    row.bind(7, std::int64_t{figures.warmups});
    row.bind(8, figures.medianUs);
    // A rate that is not known is stored as NULL, not as 0, and readEntry leaves it absent again.
    if (figures.permutationsPerSecond)
        row.bind(9, *figures.permutationsPerSecond);
    else
        row.bindNull(9);
    row.bind(10, std::string_view(figures.programVersion));
    row.bind(11, figures.walk);
    row.bind(12, std::string_view(figures.machine.cpuModel));
    row.bind(13, std::int64_t{figures.machine.usableProcessors});
    // SQLite's integers are signed 64-bit; no machine's memory comes near 2^63 bytes.
    row.bind(14, static_cast<std::int64_t>(figures.machine.memoryBytes));
    row.bind(15, std::string_view(figures.machine.kernel));
    row.bind(16, std::string_view(machineKeyText(figures.machine)));
    row.step();
    // Read after the first INSERT, this is the id that was passed in or, for NULL, the one SQLite
    // chose. Reusing it for the JSON is what ties the two rows together.
    const std::int64_t newId = connection.lastInsertId();
    Statement text(connection, "INSERT INTO result_json(id, json) VALUES(?1, ?2)");
    text.bind(1, newId);
    text.bind(2, json);
    text.step();
    return newId;
}

// What the first bytes of an existing file say. A file that does not begin as SQLite's do is
// refused here, before SQLite is let near it.
enum class FileKind { missing, empty, sqlite, directory, notRegular, notSqlite, unreadable };

// The checks run from the cheapest to the one that opens the file. stat follows symbolic links, so
// a link is judged by what it points to, and one that points nowhere counts as missing. error is
// meant for the unreadable case, where open puts it into the message.
FileKind inspectFile(const std::string& path, int& error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = errno;
        // A file where a folder should be is found when the folders are made.
        return errno == ENOENT || errno == ENOTDIR ? FileKind::missing : FileKind::unreadable;
    }
    if (S_ISDIR(status.st_mode))
        return FileKind::directory;
    // Tested before the open below, because opening a FIFO for reading would wait until something
    // writes to it.
    if (!S_ISREG(status.st_mode))
        return FileKind::notRegular;
    // SQLite takes a file of no bytes as an empty database, so it must not fall through to the
    // header test, which it would fail.
    if (status.st_size == 0)
        return FileKind::empty;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        error = errno;
        return FileKind::unreadable;
    }
    std::array<char, 16> header{};
    const ssize_t got = ::read(file, header.data(), header.size());
    ::close(file);
    // The 16 is needed: SQLite's header text is 15 characters and a closing zero byte, and a view
    // made from the bare literal would stop before that zero. A file shorter than 16 bytes fails
    // on got.
    constexpr std::string_view magic{"SQLite format 3\0", 16};
    return got == 16 && std::string_view(header.data(), 16) == magic ? FileKind::sqlite
                                                                     : FileKind::notSqlite;
}

// Picks the failures that lie in the file's content, which are reported as damage; others, such as
// a full disk or a lock, get a message about what could not be done.
bool isDamage(int code) {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

struct LayoutState {
    std::int64_t applicationId;
    std::int64_t version;
    std::int64_t objects; // tables, indexes and the like, sqlite_sequence included
};

// One statement, so that the three come from one snapshot: read one by one, they could straddle
// another process's commit of a new file's layout and make it look like another program's.
LayoutState layoutState(Connection& connection) {
    Statement state(connection, "SELECT (SELECT application_id FROM pragma_application_id), "
                                "(SELECT user_version FROM pragma_user_version), "
                                "(SELECT count(*) FROM sqlite_master)");
    state.step();
    return {state.integer(0), state.integer(1), state.integer(2)};
}

// Runs inside prepareLayout's transaction. The old table is renamed first because the new layout
// uses the name results too; each old row's JSON is then read again to fill the new columns, and
// ids, save times and labels are carried over.
void upgradeFromVersion1(Connection& connection) {
    connection.execute("ALTER TABLE results RENAME TO results_version1");
    connection.execute(layoutVersion2);
    Statement old(connection,
                  "SELECT id, saved_at, label, result_json FROM results_version1 ORDER BY id");
    // The loop has to reach its end before the DROP TABLE below: SQLite refuses to drop a table
    // while a SELECT on it is still pending.
    while (old.step()) {
        const std::string json = old.text(3);
        const auto figures = resultFiguresOfText(json);
        // One unreadable result stops the whole upgrade. Thrown as SQLITE_CORRUPT it is reported
        // by open as damage, with the result's id in the message, and the transaction is not
        // committed.
        if (const auto* problem = std::get_if<std::string>(&figures))
            throw SqliteError{SQLITE_CORRUPT,
                              "result " + std::to_string(old.integer(0)) + " is " + *problem};
        // Passing the old id keeps references to a result valid. It also moves the new table's
        // AUTOINCREMENT counter to the highest id copied, which can be too low: with ids 1 to 5
        // given and 5 forgotten it stands at 4, and the next result would get 5 again. The
        // statements after the loop put back the old counter, 5, so the next one is 6.
        insert(connection, old.integer(0), old.text(1), old.optionalText(2),
               std::get<ResultFigures>(figures), json);
    }
    // The ids of forgotten results stay given, as they were before.
    connection.execute("DELETE FROM sqlite_sequence WHERE name = 'results';"
                       "INSERT INTO sqlite_sequence(name, seq) SELECT 'results', seq FROM "
                       "sqlite_sequence WHERE name = 'results_version1';"
                       "DROP TABLE results_version1");
}

// Makes a new file a history, or brings an older layout up to date; inside one transaction,
// so that of two processes doing it at once the second finds the work done.
void prepareLayout(Connection& connection) {
    WriteTransaction transaction(connection);
    // Read again although openFile has just done so: that reading was made without the write lock
    // and may be out of date by now.
    const LayoutState state = layoutState(connection);
    // Nothing has been written yet, so leaving without a commit loses nothing.
    if (state.version >= historyLayoutVersion)
        return;
    if (state.objects == 0) {
        connection.execute(layoutVersion2);
        connection.execute(
            ("PRAGMA application_id = " + std::to_string(historyApplicationId)).c_str());
    } else if (state.version == 1) {
        upgradeFromVersion1(connection);
    }
    // Both branches end here, in the same transaction as the tables, so no other process sees the
    // new version number without the layout it stands for.
    connection.execute(("PRAGMA user_version = " + std::to_string(historyLayoutVersion)).c_str());
    transaction.commit();
}

HistoryError fileError(const std::string& path, std::string after) {
    return HistoryError{"the history ", path, std::move(after)};
}

// The file and the journal files SQLite may have made beside it.
void removeWithJournals(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        ::unlink((path + suffix).c_str());
}

// Makes a whole new history at path: the file made under a unique name beside it (user-only, as
// mkstemp makes it: the results and the machine are the user's own), given its layout and WAL
// mode, closed (which folds and removes its journal files), then linked to path, where another
// process may have put its own meanwhile, which is then the one used. nullopt on success.
std::optional<HistoryError> makeHistoryFile(const std::string& path) {
    std::string made = path + ".new-XXXXXX";
    const int file = ::mkstemp(made.data());
    if (file < 0)
        return HistoryError{"could not create the history ", path,
                            ": " + std::string(std::strerror(errno))};
    ::close(file);
    try {
        Connection connection(made);
        connection.execute("PRAGMA journal_mode = WAL");
        prepareLayout(connection);
    } catch (const SqliteError& error) {
        removeWithJournals(made);
        return HistoryError{"could not create the history ", path, ": " + error.message};
    }
    int linked = ::link(made.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (linked != 0 && linked != EEXIST) // a file system without links: a rename that replaces none
        linked = ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0
                     ? 0
                     : errno;
    removeWithJournals(made);
    if (linked != 0 && linked != EEXIST)
        return HistoryError{"could not create the history ", path,
                            ": " + std::string(std::strerror(linked))};
    return std::nullopt;
}

} // namespace

History::History(std::string path, std::unique_ptr<Connection> connection)
    : path_(std::move(path)), connection_(std::move(connection)) {}
History::History(History&& other) noexcept = default;
History& History::operator=(History&& other) noexcept = default;
History::~History() = default;

std::variant<History, HistoryError> History::open(const std::string& path, bool create) {
    int error = 0;
    switch (inspectFile(path, error)) {
    case FileKind::directory:
        return fileError(path, " is a directory, not a file");
    case FileKind::notRegular:
        return fileError(path, " is not a regular file" + std::string(leftAsItIs));
    case FileKind::notSqlite:
        return fileError(path,
                         " is not a history (not an SQLite database)" + std::string(leftAsItIs));
    case FileKind::unreadable:
        return HistoryError{"could not open the history ", path,
                            ": " + std::string(std::strerror(error))};
    case FileKind::missing:
        if (!create)
            return History(path, nullptr);
        if (auto folder = createHistoryFolder(path); std::holds_alternative<HistoryError>(folder))
            return std::get<HistoryError>(folder);
        if (auto made = makeHistoryFile(path))
            return *made;
        break;
    case FileKind::empty:
        return fileError(path, " is not a history (an empty file)" + std::string(leftAsItIs));
    case FileKind::sqlite:
        break;
    }

    // A file that another process is making a history, or switching to WAL, can be locked past
    // what the busy timeout covers (SQLite does not wait on every lock of a WAL file's set-up);
    // those moments are short, so the whole inspection is tried again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        try {
            return openFile(path, create);
        } catch (const SqliteError& sqliteError) {
            if (sqliteError.code == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (isDamage(sqliteError.code))
                return fileError(path, " is damaged (" + sqliteError.message + ")" +
                                           std::string(leftAsItIs));
            return HistoryError{"could not open the history ", path, ": " + sqliteError.message};
        }
    }
}

// The file exists and begins as SQLite's do (or is empty); SQLite's failures are thrown.
std::variant<History, HistoryError> History::openFile(const std::string& path, bool create) {
    Connection connection(path);
    LayoutState state{};
    try {
        state = layoutState(connection);
    } catch (const SqliteError& sqliteError) {
        if (sqliteError.code == SQLITE_NOTADB)
            return fileError(path, " is not a history (not an SQLite database)" +
                                       std::string(leftAsItIs));
        if (sqliteError.code == SQLITE_CORRUPT)
            return fileError(path,
                             " is damaged (" + sqliteError.message + ")" + std::string(leftAsItIs));
        throw;
    }
    const bool blank = state.applicationId == 0 && state.objects == 0;
    if (!blank && state.applicationId != historyApplicationId)
        return fileError(path, " is another program's database" + std::string(leftAsItIs));
    if (state.version > historyLayoutVersion)
        return fileError(path, " was written by a newer version (history layout " +
                                   std::to_string(state.version) + ", this one knows up to " +
                                   std::to_string(historyLayoutVersion) + ")" +
                                   std::string(leftAsItIs));
    if (!blank && state.version < 1)
        return fileError(path, " is damaged (it has no layout version)" + std::string(leftAsItIs));
    if (blank && !create)
        return History(path, nullptr); // an empty file is an empty history
    // WAL is persistent in the file: every later connection finds it on. An older layout
    // is upgraded first, so that a failed upgrade leaves its file as it was.
    if (blank)
        connection.execute("PRAGMA journal_mode = WAL");
    if (state.version < historyLayoutVersion || blank)
        prepareLayout(connection);
    if (!blank && state.version < historyLayoutVersion)
        connection.execute("PRAGMA journal_mode = WAL");
    return History(path, std::make_unique<Connection>(std::move(connection)));
}

HistoryError History::readError(const SqliteError& error) const {
    if (isDamage(error.code))
        return fileError(path_, " is damaged (" + error.message + ")" + std::string(leftAsItIs));
    return HistoryError{"could not read the history ", path_, ": " + error.message};
}

HistoryError History::writeError(const SqliteError& error) const {
    if (isDamage(error.code))
        return fileError(path_, " is damaged (" + error.message + ")" + std::string(leftAsItIs));
    return HistoryError{"could not save to the history ", path_, ": " + error.message};
}

std::variant<std::int64_t, HistoryError> History::save(const ResultRecord& record,
                                                       std::string_view resultJson,
                                                       const std::optional<std::string>& label) {
    try {
        if (!connection_) {
            // Opened without create on a missing or empty file: make it now.
            auto created = open(path_, true);
            if (auto* error = std::get_if<HistoryError>(&created))
                return *error;
            connection_ = std::move(std::get<History>(created).connection_);
        }
        WriteTransaction transaction(*connection_);
        const std::int64_t id = insert(*connection_, std::nullopt,
                                       platform::isoUtcText(std::chrono::system_clock::now()),
                                       label, resultFigures(record), resultJson);
        transaction.commit();
        return id;
    } catch (const SqliteError& error) {
        return writeError(error);
    }
}

namespace {

// readEntry reads these columns by position, from 0 for id to 14 for kernel, so the two change
// together. The space at the end lets ORDER BY or WHERE follow directly.
constexpr std::string_view entryColumns =
    "SELECT id, saved_at, label, n, threads, runs, warmups, median_us, permutations_per_second, "
    "program_version, walk, cpu_model, usable_processors, memory_bytes, kernel FROM results ";

// Undoes insert's widening to 64-bit integers. The single run times have no column, so
// figures.runTimesUs is not filled; an entry alone is not enough for compareResults.
HistoryEntry readEntry(const Statement& rows) {
    HistoryEntry entry;
    entry.id = rows.integer(0);
    entry.savedAt = rows.text(1);
    entry.label = rows.optionalText(2);
    ResultFigures& figures = entry.figures;
    figures.n = static_cast<std::uint32_t>(rows.integer(3));
    figures.threads = static_cast<std::uint32_t>(rows.integer(4));
    figures.runs = static_cast<std::uint32_t>(rows.integer(5));
    figures.warmups = static_cast<std::uint32_t>(rows.integer(6));
    figures.medianUs = rows.real(7);
    // SQLite reads a NULL column as 0.0, so without this test an unknown rate would turn into a
    // rate of zero.
    if (!rows.isNull(8))
        figures.permutationsPerSecond = rows.real(8);
    figures.programVersion = rows.text(9);
    figures.walk = rows.optionalText(10);
    figures.machine.cpuModel = rows.text(11);
    figures.machine.usableProcessors = static_cast<std::uint32_t>(rows.integer(12));
    figures.machine.memoryBytes = static_cast<std::uint64_t>(rows.integer(13));
    figures.machine.kernel = rows.text(14);
    return entry;
}

} // namespace

std::optional<HistoryError> History::check() {
    if (!connection_)
        return std::nullopt;
    try {
        Statement result(*connection_, "PRAGMA quick_check(1)");
        std::string verdict = result.step() ? result.text(0) : "no verdict";
        if (verdict == "ok")
            return std::nullopt;
        // One line: the database's name dropped, the problems joined.
        constexpr std::string_view inMain = "*** in database main ***\n";
        if (verdict.starts_with(inMain))
            verdict.erase(0, inMain.size());
        for (char& c : verdict)
            if (c == '\n')
                c = ';';
        return fileError(path_, " is damaged (" + verdict + ")" + std::string(leftAsItIs));
    } catch (const SqliteError& error) {
        return readError(error);
    }
}

// Newest first: AUTOINCREMENT gives rising ids, so the order does not depend on the clock behind
// saved_at. A history with no file yet is an empty list, not an error.
std::variant<std::vector<HistoryEntry>, HistoryError> History::entries() {
    std::vector<HistoryEntry> list;
    if (!connection_)
        return list;
    try {
        Statement rows(*connection_, (std::string(entryColumns) + "ORDER BY id DESC").c_str());
        while (rows.step())
            list.push_back(readEntry(rows));
        return list;
    } catch (const SqliteError& error) {
        return readError(error);
    }
}

// An id that is not there gives an empty optional; HistoryError is kept for failures of the
// database, so callers can tell the two apart.
std::variant<std::optional<HistoryEntry>, HistoryError> History::entry(std::int64_t id) {
    if (!connection_)
        return std::optional<HistoryEntry>();
    try {
        Statement row(*connection_, (std::string(entryColumns) + "WHERE id = ?1").c_str());
        row.bind(1, id);
        if (!row.step())
            return std::optional<HistoryEntry>();
        return std::optional<HistoryEntry>(readEntry(row));
    } catch (const SqliteError& error) {
        return readError(error);
    }
}

// Reads result_json alone, by its primary key, and gives back the text that was saved, with the
// same empty optional for an unknown id as entry.
std::variant<std::optional<std::string>, HistoryError> History::resultJson(std::int64_t id) {
    if (!connection_)
        return std::optional<std::string>();
    try {
        Statement row(*connection_, "SELECT json FROM result_json WHERE id = ?1");
        row.bind(1, id);
        if (!row.step())
            return std::optional<std::string>();
        return std::optional<std::string>(row.text(0));
    } catch (const SqliteError& error) {
        return readError(error);
    }
}

std::variant<std::optional<std::int64_t>, HistoryError>
History::newestWithLabel(std::string_view label) {
    if (!connection_)
        return std::optional<std::int64_t>();
    try {
        // The highest id is the newest result, since AUTOINCREMENT does not give a forgotten id
        // out again. With a label on ids 3 and 7 this gives 7, and after 7 is forgotten, 3.
        Statement row(*connection_, "SELECT max(id) FROM results WHERE label = ?1");
        row.bind(1, label);
        // An aggregate without GROUP BY returns a row even when nothing matches, with NULL in it,
        // so the NULL test is what recognises an unknown label.
        if (!row.step() || row.isNull(0))
            return std::optional<std::int64_t>();
        return std::optional<std::int64_t>(row.integer(0));
    } catch (const SqliteError& error) {
        return readError(error);
    }
}

std::variant<bool, HistoryError> History::forget(std::int64_t id) {
    if (!connection_)
        return false;
    try {
        WriteTransaction transaction(*connection_);
        Statement text(*connection_, "DELETE FROM result_json WHERE id = ?1");
        text.bind(1, id);
        text.step();
        Statement row(*connection_, "DELETE FROM results WHERE id = ?1");
        row.bind(1, id);
        row.step();
        // changes counts the rows of the latest DELETE, so it has to be read right after the one
        // on results. An unknown id deletes nothing, and the commit that follows is then an empty
        // one.
        const bool found = connection_->changes() > 0;
        transaction.commit();
        return found;
    } catch (const SqliteError& error) {
        return HistoryError{"could not change the history ", path_, ": " + error.message};
    }
}

std::variant<std::int64_t, std::string> saveToHistory(const ResultRecord& record,
                                                      std::string_view resultJson,
                                                      const std::optional<std::string>& label) {
    const auto path = historyPath();
    if (const auto* error = std::get_if<HistoryError>(&path))
        return error->text();
    auto opened = History::open(std::get<std::string>(path), true);
    if (const auto* error = std::get_if<HistoryError>(&opened))
        return error->text();
    const auto saved = std::get<History>(opened).save(record, resultJson, label);
    if (const auto* error = std::get_if<HistoryError>(&saved))
        return error->text();
    return std::get<std::int64_t>(saved);
}

} // namespace history
