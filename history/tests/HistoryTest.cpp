#include "history/History.h"
#include "history/HistoryPath.h"

#include "engine/Launch.h"
#include "engine/RunStatistics.h"
#include "engine/tests/FakeRuns.h"
#include "platform/MachineInfo.h"
#include "platform/tests/OwnFullDevice.h"
#include "report/ResultReport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using history::History;
using history::HistoryEntry;
using history::HistoryError;

// A folder of its own per test, removed afterwards; the user's own history is never touched.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "quorvex-history-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A real job's record and its result as --json prints it.
struct RealResult {
    ResultRecord record;
    std::string json;
};

RealResult realResult(std::uint32_t n = 8, std::uint32_t runs = 3) {
    auto job = std::make_unique<BenchmarkJob>();
    job->n = n;
    job->threads = 2;
    job->times = runs;
    const std::unique_ptr<BenchmarkJob> done = runBenchmark(std::move(job));
    std::string permutations = computeRunStatistics(*done).permutationsPerRun;
    ResultRecord record =
        makeResultRecord(*done, 2, std::move(permutations), platform::collectMachineInfo());
    std::string json = resultJson(record).dump();
    return {std::move(record), std::move(json)};
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value, or the test fails with the error's text (gtest reports the exception).
template <typename Value> Value value(std::variant<Value, HistoryError> result) {
    if (const auto* error = std::get_if<HistoryError>(&result))
        throw std::runtime_error(error->text());
    return std::get<Value>(std::move(result));
}

History openHistory(const std::string& path) {
    return value(History::open(path, true));
}

// Straight SQL on a file, for the states that the history itself never leaves a file in.
void sql(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from this function only, not from the test that called it, and needs the
    // function to return void.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// SQLite's own check of the file: "ok" when it finds nothing wrong, otherwise the first problem,
// since one row is read.
std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    // Copied into a string here, because the text that SQLite returns is gone after the finalize.
    std::string text = sqlite3_step(check) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                           : "no answer";
    sqlite3_finalize(check);
    sqlite3_close(db);
    return text;
}

TEST(History, SavesARealResultAndReadsItBackByteForByte) {
    TemporaryFolder folder;
    const std::string path = folder / "data/quorvex/history.sqlite";
    // Listing a history that does not exist makes nothing.
    auto reader = value(History::open(path, false));
    EXPECT_TRUE(value(reader.entries()).empty());
    EXPECT_FALSE(fs::exists(folder / "data"));

    const RealResult result = realResult();
    const std::string& json = result.json;
    History history = openHistory(path);
    const std::int64_t first = value(history.save(result.record, json, "before"));
    const std::int64_t second = value(history.save(result.record, json, std::nullopt));
    EXPECT_EQ(second, first + 1);

    // Read back through a connection of its own, as another process would.
    History again = openHistory(path);
    EXPECT_EQ(value(again.resultJson(first)), json);
    const std::vector<HistoryEntry> entries = value(again.entries());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, second); // newest first
    EXPECT_EQ(entries[0].label, std::nullopt);
    EXPECT_EQ(entries[1].label, "before");
    const auto figures = std::get<history::ResultFigures>(history::resultFiguresOfText(json));
    EXPECT_EQ(entries[1].figures.n, 8u);
    EXPECT_EQ(entries[1].figures.threads, 2u);
    EXPECT_EQ(entries[1].figures.runs, 3u);
    EXPECT_EQ(entries[1].figures.medianUs, figures.medianUs);
    EXPECT_EQ(entries[1].figures.machine, figures.machine);
    EXPECT_EQ(value(again.newestWithLabel("before")), first);

    // Only the user may enter the folders made for it, or read the file.
    for (const std::string& made : {folder / "data", folder / "data/quorvex"})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A forgotten id is not given again.
    EXPECT_TRUE(value(again.forget(second)));
    EXPECT_FALSE(value(again.forget(second)));
    EXPECT_EQ(value(again.resultJson(second)), std::nullopt);
    EXPECT_EQ(value(again.save(result.record, json, std::nullopt)), second + 1);
}

// A file that History::open has to refuse: make puts it at the path given, and message is how the
// error goes on after the path. The rows share one loop, so a new kind of refusal needs a row and
// no new test.
struct RefusedFileRow {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* message; // after the quoted path
};

const RefusedFileRow refusedFileRows[] = {
    {"a text file", [](const std::string& path) { std::ofstream(path) << "n,threads\n12,4\n"; },
     " is not a history (not an SQLite database); it was left as it is"},
    {"another program's database",
     [](const std::string& path) { sql(path, "CREATE TABLE songs(title TEXT)"); },
     " is another program's database; it was left as it is"},
    {"a history from a newer layout",
     [](const std::string& path) {
         openHistory(path);
         sql(path, "PRAGMA user_version = 9");
     },
     " was written by a newer version (history layout 9, this one knows up to 2); it was left "
     "as it is"},
    {"a damaged history",
     [](const std::string& path) {
         openHistory(path);
         sql(path, "PRAGMA journal_mode = DELETE"); // the pages all in the main file
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(100); // the first page's table of contents, after the file header
         const std::string garbage(400, '\xa5');
         file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
     },
     " is damaged (database disk image is malformed); it was left as it is"},
    {"a directory", [](const std::string& path) { fs::create_directory(path); },
     " is a directory, not a file"},
    {"an empty file", [](const std::string& path) { std::ofstream{path}; },
     " is not a history (an empty file); it was left as it is"},
};

TEST(History, RefusesFilesThatAreNotAHistoryAndLeavesThemAsTheyWere) {
    const RealResult result = realResult();
    const std::string& json = result.json;
    for (const RefusedFileRow& row : refusedFileRows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const std::string path = folder / "history.sqlite";
        row.make(path);
        const std::string before = fs::is_regular_file(path) ? fileBytes(path) : "";
        for (const bool create : {false, true}) {
            auto opened = History::open(path, create);
            ASSERT_TRUE(std::holds_alternative<HistoryError>(opened));
            EXPECT_EQ(std::get<HistoryError>(opened).text("P"),
                      "the history P" + std::string(row.message));
        }
        // The dialog's way in says the same, with the path in quotes.
        ::setenv("QUORVEX_HISTORY", path.c_str(), 1);
        const auto saved = history::saveToHistory(result.record, json, std::nullopt);
        ::unsetenv("QUORVEX_HISTORY");
        EXPECT_EQ(std::get<std::string>(saved), "the history \"" + path + "\"" + row.message);
        if (fs::is_regular_file(path)) {
            EXPECT_TRUE(fileBytes(path) == before) << "the file was changed";
        }
    }
}

TEST(History, SaysWhereItCannotWrite) {
    TemporaryFolder folder;
    std::ofstream(folder / "file") << "not a folder";
    const std::string path = folder / "file/quorvex/history.sqlite";
    auto opened = History::open(path, true);
    ASSERT_TRUE(std::holds_alternative<HistoryError>(opened));
    EXPECT_EQ(std::get<HistoryError>(opened).text(), "could not create the folder \"" +
                                                         folder / "file/quorvex" +
                                                         "\" for the history: Not a directory");
    EXPECT_EQ(fileBytes(folder / "file"), "not a folder");

    if (::geteuid() == 0)
        return; // the file modes below bind every user but root
    const std::string readOnly = folder / "read-only.sqlite";
    openHistory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read);
    const std::string before = fileBytes(readOnly);
    auto history = value(History::open(readOnly, true));
    const RealResult result = realResult();
    const auto saved = history.save(result.record, result.json, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<HistoryError>(saved));
    EXPECT_EQ(std::get<HistoryError>(saved).text(), "could not save to the history \"" + readOnly +
                                                        "\": attempt to write a readonly database");
    EXPECT_TRUE(fileBytes(readOnly) == before) << "the file was changed";
}

// Damage in the pages that the listing does not read (here the JSON's table, whose page type is
// overwritten): the listing goes on, the check finds it.
TEST(History, CheckFindsDamageThatTheListingDoesNotRead) {
    TemporaryFolder folder;
    const std::string path = folder / "history.sqlite";
    const RealResult result = realResult();
    {
        History history = openHistory(path);
        EXPECT_EQ(history.check(), std::nullopt);
        value(history.save(result.record, result.json, std::nullopt));
        EXPECT_EQ(history.check(), std::nullopt);
    }
    sql(path, "PRAGMA journal_mode = DELETE"); // the pages all in the main file
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* root = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'result_json'", -1,
                       &root, nullptr);
    ASSERT_EQ(sqlite3_step(root), SQLITE_ROW);
    const long page = sqlite3_column_int(root, 0);
    sqlite3_finalize(root);
    sqlite3_close(db);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * 4096);
        file.put('\x77'); // no kind of page
    }
    History history = value(History::open(path, false));
    EXPECT_EQ(value(history.entries()).size(), 1u);
    const auto damage = history.check();
    ASSERT_TRUE(damage.has_value());
    EXPECT_TRUE(damage->text("P").starts_with("the history P is damaged (")) << damage->text("P");
    EXPECT_TRUE(damage->text("P").ends_with("); it was left as it is")) << damage->text("P");
    EXPECT_EQ(damage->text("P").find('\n'), std::string::npos) << damage->text("P");
}

// Unmounts a test's own file system as the test ends, before its folder goes.
struct Unmount {
    std::string folder;
    ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
};

// A full disk says so in the system's words; a new history that could not be made leaves no
// file behind (no empty file, no journal files), and a failed save leaves the history as it was.
TEST(History, FullDiskSaysSoAndLeavesNothingBehind) {
    TemporaryFolder folder;
    const std::string disk = folder / "disk";
    fs::create_directory(disk);
    const std::string kept = disk + "/kept.sqlite"; // made first, then found on a full disk
    if (const auto why = platform::test_support::mountOwnFullFileSystem(disk, 256 * 1024))
        GTEST_SKIP() << *why;
    const Unmount unmount{disk};
    fs::remove(disk + "/filler");
    const RealResult result = realResult();
    History history = openHistory(kept); // open before the disk fills: its journal files made
    value(history.save(result.record, result.json, "kept"));
    {
        // Full again, all but the history itself.
        std::ofstream filler(disk + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    const auto lost = history.save(result.record, result.json, "lost");
    ASSERT_TRUE(std::holds_alternative<HistoryError>(lost));
    EXPECT_EQ(std::get<HistoryError>(lost).text("P"),
              "could not save to the history P: No space left on device");
    history = value(History::open(folder / "elsewhere.sqlite", false)); // closes kept's
    const auto files = [&disk] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(disk))
            names.insert(entry.path().filename().string());
        return names;
    };
    EXPECT_EQ(files(), (std::set<std::string>{"filler", "kept.sqlite"}));
    const std::string keptBytes = fileBytes(kept);

    const std::string path = disk + "/history.sqlite";
    auto made = History::open(path, true);
    ASSERT_TRUE(std::holds_alternative<HistoryError>(made));
    EXPECT_EQ(std::get<HistoryError>(made).text("P"),
              "could not create the history P: No space left on device");
    EXPECT_EQ(files(), (std::set<std::string>{"filler", "kept.sqlite"}));
    EXPECT_TRUE(fileBytes(kept) == keptBytes) << "the history was changed";
}

// The default file system of SQLite with its sleep (which only a busy wait calls) told: a
// connection's waiting for another's lock is then a phase that a test can wait for.
std::atomic<bool> sqliteSlept{false};
sqlite3_vfs* plainVfs = nullptr;
int sleepTold(sqlite3_vfs*, int microseconds) {
    sqliteSlept = true;
    return plainVfs->xSleep(plainVfs, microseconds);
}

struct SleepsTold {
    sqlite3_vfs told{};
    SleepsTold() {
        plainVfs = sqlite3_vfs_find(nullptr);
        told = *plainVfs;
        told.zName = "quorvex-sleeps-told";
        told.xSleep = sleepTold;
        sqlite3_vfs_register(&told, 1);
    }
    ~SleepsTold() {
        sqlite3_vfs_unregister(&told);
        sqlite3_vfs_register(plainVfs, 1);
    }
};

// Another process's save is under way (its write lock taken, not yet committed) when a version
// 1 file is opened: the upgrade waits for the save, reads the file as it then is, and keeps
// that save too. A transaction that took its lock only when it first wrote would read the file
// before the save and then find its reading out of date, which no wait can mend.
TEST(History, TheUpgradeWaitsForAnotherSaveAndKeepsIt) {
    TemporaryFolder folder;
    const std::string path = folder / "history.sqlite";
    const std::string first = realResult(7, 2).json;
    const std::string second = realResult(8, 3).json;
    sql(path, "PRAGMA journal_mode = WAL; PRAGMA application_id = " +
                  std::to_string(history::historyApplicationId) +
                  "; PRAGMA user_version = 1;"
                  "CREATE TABLE results(id INTEGER PRIMARY KEY AUTOINCREMENT, saved_at TEXT NOT "
                  "NULL, label TEXT, result_json TEXT NOT NULL);"
                  "INSERT INTO results VALUES(1, '2026-01-02T03:04:05Z', 'old', '" +
                  first + "');");
    const SleepsTold sleeps;
    sqliteSlept = false;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           ("BEGIN IMMEDIATE; INSERT INTO results VALUES(2, "
                            "'2026-01-03T03:04:05Z', 'saved meanwhile', '" +
                            second + "');")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::atomic<bool> opened{false};
    std::variant<History, HistoryError> upgraded = HistoryError{};
    std::thread opening([&] {
        upgraded = History::open(path, true);
        opened = true;
    });
    // The upgrade waits for the save's lock (a hang, not a slow machine, reaches the bound).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!sqliteSlept && !opened && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sqliteSlept) << "the upgrade did not wait for the other save";
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    opening.join();
    History history = value(std::move(upgraded));
    const std::vector<HistoryEntry> entries = value(history.entries());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "saved meanwhile");
    EXPECT_EQ(value(history.resultJson(2)), second);
}

TEST(History, UpgradesAVersion1File) {
    TemporaryFolder folder;
    const std::string path = folder / "history.sqlite";
    const std::string first = realResult(7, 2).json;
    const RealResult secondResult = realResult(8, 3);
    const std::string& second = secondResult.json;
    // A file as the first layout left it: the JSON only, and id 5 already given and forgotten.
    sql(path, "PRAGMA application_id = " + std::to_string(history::historyApplicationId) +
                  "; PRAGMA user_version = 1;"
                  "CREATE TABLE results(id INTEGER PRIMARY KEY AUTOINCREMENT, saved_at TEXT NOT "
                  "NULL, label TEXT, result_json TEXT NOT NULL);"
                  "INSERT INTO results VALUES(2, '2026-01-02T03:04:05Z', 'old', '" +
                  first +
                  "');"
                  "INSERT INTO results VALUES(4, '2026-02-03T04:05:06Z', NULL, '" +
                  second +
                  "');"
                  "UPDATE sqlite_sequence SET seq = 5 WHERE name = 'results';");

    History history = openHistory(path);
    const std::vector<HistoryEntry> entries = value(history.entries());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 4);
    EXPECT_EQ(entries[0].savedAt, "2026-02-03T04:05:06Z");
    EXPECT_EQ(entries[0].figures.n, 8u);
    EXPECT_EQ(entries[0].figures.runs, 3u);
    EXPECT_EQ(entries[1].id, 2);
    EXPECT_EQ(entries[1].label, "old");
    EXPECT_EQ(entries[1].figures.n, 7u);
    EXPECT_EQ(value(history.resultJson(2)), first);
    EXPECT_EQ(value(history.save(secondResult.record, second, std::nullopt)), 6);
    EXPECT_EQ(integrity(path), "ok");

    // A version 1 file holding something that is not a result is not upgraded, nor changed.
    const std::string broken = folder / "broken.sqlite";
    sql(broken,
        "PRAGMA application_id = " + std::to_string(history::historyApplicationId) +
            "; PRAGMA user_version = 1;"
            "CREATE TABLE results(id INTEGER PRIMARY KEY AUTOINCREMENT, saved_at TEXT, "
            "label TEXT, result_json TEXT); INSERT INTO results VALUES(1, 'x', NULL, '{}')");
    const std::string before = fileBytes(broken);
    auto opened = History::open(broken, true);
    ASSERT_TRUE(std::holds_alternative<HistoryError>(opened));
    EXPECT_EQ(std::get<HistoryError>(opened).text("P"),
              "the history P is damaged (result 1 is not a result written by --json: /schema is "
              "missing); it was left as it is");
    EXPECT_TRUE(fileBytes(broken) == before) << "the file was changed";
}

// Runs body in a child process, which ends with 0 when body returns true.
pid_t fork(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    // _Exit ends the child without unwinding the stack it copied from the test; otherwise its copy
    // of TemporaryFolder would delete the folder that the parent still uses.
    if (child == 0)
        std::_Exit(body() ? 0 : 1);
    return child;
}

// Waits for the child and gives its exit code, or -1 when a signal ended it, which is what the
// test of killed saves looks for.
int exitStatus(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(History, KeepsEverySaveOfSeveralProcessesAtOnce) {
    TemporaryFolder folder;
    const std::string path = folder / "history.sqlite";
    const RealResult result = realResult();
    const std::string& json = result.json;
    constexpr int processes = 8;
    constexpr int savesEach = 10;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p)
        children.push_back(fork([&] {
            // Each opens the file itself, the first ones racing to make it a history.
            for (int s = 0; s < savesEach; ++s) {
                auto opened = History::open(path, true);
                if (const auto* error = std::get_if<HistoryError>(&opened)) {
                    std::fprintf(stderr, "process %d: %s\n", p, error->text().c_str());
                    return false;
                }
                const auto saved = std::get<History>(opened).save(result.record, json,
                                                                  "process " + std::to_string(p));
                if (const auto* error = std::get_if<HistoryError>(&saved)) {
                    std::fprintf(stderr, "process %d: %s\n", p, error->text().c_str());
                    return false;
                }
            }
            return true;
        }));
    for (const pid_t child : children)
        EXPECT_EQ(exitStatus(child), 0);

    History history = openHistory(path);
    const std::vector<HistoryEntry> entries = value(history.entries());
    EXPECT_EQ(entries.size(), std::size_t{processes * savesEach});
    std::set<std::int64_t> ids;
    for (const HistoryEntry& entry : entries) {
        ids.insert(entry.id);
        EXPECT_EQ(value(history.resultJson(entry.id)), json);
    }
    EXPECT_EQ(ids.size(), entries.size());
    EXPECT_EQ(integrity(path), "ok");
}

TEST(History, ASaveThatFailsHalfWayLeavesNothingBehind) {
    TemporaryFolder folder;
    const std::string path = folder / "history.sqlite";
    const RealResult result = realResult();
    const std::string& json = result.json;
    History history = openHistory(path);
    value(history.save(result.record, json, "kept"));
    // The second of a save's two rows is refused, as a full disk would refuse it.
    sql(path, "CREATE TRIGGER refuse BEFORE INSERT ON result_json BEGIN SELECT RAISE(ABORT, "
              "'disk full'); END");
    const auto saved = history.save(result.record, json, "lost");
    ASSERT_TRUE(std::holds_alternative<HistoryError>(saved));
    EXPECT_EQ(std::get<HistoryError>(saved).text("P"), "could not save to the history P: disk full");
    const std::vector<HistoryEntry> entries = value(history.entries());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "kept");
}

TEST(History, AKilledSaveLeavesAValidHistory) {
    TemporaryFolder folder;
    const std::string path = folder / "history.sqlite";
    const RealResult result = realResult();
    const std::string& json = result.json;
    value(openHistory(path).save(result.record, json, "kept"));

    // Killed inside a save's transaction: the row is written, the JSON and the commit are not.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t stopped = fork([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "BEGIN IMMEDIATE; INSERT INTO results(saved_at, n, threads, runs, warmups, "
                     "median_us, program_version, cpu_model, usable_processors, memory_bytes, "
                     "kernel, machine_key) VALUES('now', 1, 1, 1, 0, 1, 'v', 'c', 1, 1, 'k', 'm')",
                     nullptr, nullptr, nullptr);
        (void)::write(ready[1], "x", 1);
        ::pause();
        return true;
    });
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::kill(stopped, SIGKILL);
    EXPECT_EQ(exitStatus(stopped), -1);

    // Killed at whatever point of a stream of saves it has reached, once it has made a few
    // (more in each round): the saver says so through a pipe after each save.
    for (int round = 0; round < 5; ++round) {
        int saves[2];
        ASSERT_EQ(::pipe(saves), 0);
        const pid_t saver = fork([&]() -> bool {
            ::close(saves[0]);
            History history = openHistory(path);
            for (;;) {
                value(history.save(result.record, json, std::nullopt));
                (void)::write(saves[1], "s", 1);
            }
        });
        ::close(saves[1]);
        for (int made = 0; made <= round; ++made)
            ASSERT_EQ(::read(saves[0], &signal, 1), 1);
        ::kill(saver, SIGKILL);
        exitStatus(saver);
        ::close(saves[0]);
    }

    EXPECT_EQ(integrity(path), "ok");
    History history = openHistory(path);
    const std::vector<HistoryEntry> entries = value(history.entries());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().label, "kept");
    for (const HistoryEntry& entry : entries) // no row without its JSON: saves are whole
        EXPECT_EQ(value(history.resultJson(entry.id)), json) << "id " << entry.id;
    const std::int64_t next = value(history.save(result.record, json, std::nullopt));
    EXPECT_GT(next, entries.front().id);
}

// The row of a saved result comes from its record, never from reading the bytes it stores: a
// record saved with another job's JSON, or with text that is no JSON, is listed by its own
// figures, and the bytes are kept as given.
TEST(History, SavesTheRecordsFiguresBesideTheGivenBytesWithoutReadingThem) {
    TemporaryFolder folder;
    History history = openHistory(folder / "history.sqlite");
    const RealResult eight = realResult(8, 3);
    const std::string sevenJson = realResult(7, 2).json;
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {{"another job's JSON", sevenJson}, {"no JSON at all", "not a result"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int64_t id = value(history.save(eight.record, row.bytes, row.name));
        EXPECT_EQ(value(history.resultJson(id)), row.bytes);
        const std::optional<HistoryEntry> entry = value(history.entry(id));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->figures.n, 8u);
        EXPECT_EQ(entry->figures.runs, 3u);
        EXPECT_EQ(entry->figures.medianUs, eight.record.statistics.runTimeUs.median);
    }
}

// A fresh result's row (from its record) is the one its JSON gives when it is read, as an
// upgraded file's rows are: both are listed and compared alike.
TEST(History, ARecordsFiguresAreThoseOfItsJson) {
    platform::MachineInfo machine;
    machine.cpuModel = "Example CPU";
    machine.usableProcessors = 6;
    machine.memoryBytes = 1 << 30;
    machine.kernel = "Linux 6.1.0 x86_64";
    machine.programVersion = "1.2.3.4";
    const struct {
        const char* name;
        BenchmarkJob job;
    } rows[] = {
        {"three runs, one slow", fakeJob(5, {3000, 4500, 3030}, {2, 1, 3})},
        {"one run", fakeJob(4, {1234})},
        // 171! is past a double's range: the rate is null in the JSON and missing in the row.
        {"a rate past a double", fakeJob(171, {1, 1})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BenchmarkJob job = row.job;
        job.warmups = 2;
        const ResultRecord record = makeResultRecord(job, 8, "", machine);
        const history::ResultFigures fresh = history::resultFigures(record);
        const auto read = history::resultFiguresOfText(resultJson(record).dump());
        ASSERT_TRUE(std::holds_alternative<history::ResultFigures>(read));
        const history::ResultFigures& saved = std::get<history::ResultFigures>(read);
        EXPECT_EQ(fresh.n, saved.n);
        EXPECT_EQ(fresh.threads, saved.threads);
        EXPECT_EQ(fresh.runs, saved.runs);
        EXPECT_EQ(fresh.warmups, saved.warmups);
        EXPECT_EQ(fresh.medianUs, saved.medianUs);
        EXPECT_EQ(fresh.permutationsPerSecond, saved.permutationsPerSecond);
        EXPECT_EQ(fresh.programVersion, saved.programVersion);
        EXPECT_EQ(fresh.walk, saved.walk);
        EXPECT_EQ(fresh.machine, saved.machine);
        EXPECT_EQ(fresh.runTimesUs, saved.runTimesUs);
    }
    EXPECT_EQ(history::resultFigures(makeResultRecord(fakeJob(171, {1, 1}), 8, "", machine))
                  .permutationsPerSecond,
              std::nullopt);
}

// One setting of the three variables and what historyPath makes of it, with the fields in the
// order of precedence. A null pointer means that the variable is unset for the row.
struct PathRow {
    const char* name;
    const char* history;
    const char* dataHome;
    const char* home;
    const char* expected; // the path, or the error text
};

// clang-format off
const PathRow pathRows[] = {
    {"QUORVEX_HISTORY first",          "/x/h.sqlite", "/data", "/home/u", "/x/h.sqlite"},
    {"then XDG_DATA_HOME",             "",            "/data", "/home/u", "/data/quorvex/history.sqlite"},
    {"a relative XDG_DATA_HOME is ignored", nullptr,  "data",  "/home/u", "/home/u/.local/share/quorvex/history.sqlite"},
    {"then HOME",                      nullptr,       nullptr, "/home/u", "/home/u/.local/share/quorvex/history.sqlite"},
    {"none",                           nullptr,       nullptr, nullptr,   "no place for the history: set QUORVEX_HISTORY, XDG_DATA_HOME or HOME"},
};
// clang-format on

TEST(HistoryPath, FromTheEnvironment) {
    // Copied, because the pointer from getenv may not outlive the setenv calls below, and HOME is
    // put back at the end.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const PathRow& row : pathRows) {
        SCOPED_TRACE(row.name);
        const std::pair<const char*, const char*> variables[] = {
            {"QUORVEX_HISTORY", row.history}, {"XDG_DATA_HOME", row.dataHome}, {"HOME", row.home}};
        for (const auto& [name, setting] : variables)
            setting ? ::setenv(name, setting, 1) : ::unsetenv(name);
        const auto path = history::historyPath();
        // A path and an error text share the expected column, so whichever alternative the variant
        // holds is compared.
        EXPECT_EQ(std::holds_alternative<std::string>(path) ? std::get<std::string>(path)
                                                            : std::get<HistoryError>(path).text(),
                  row.expected);
    }
    ::unsetenv("QUORVEX_HISTORY");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
