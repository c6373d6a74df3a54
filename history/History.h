#pragma once

#include "history/HistoryError.h"
#include "history/SavedResult.h"
#include "report/ResultRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The saved results: one SQLite database in WAL mode that the dialog and several runners may
// write at once. Each save is one transaction (a result is either wholly there or not at all);
// a writer waits for another up to a busy timeout. A file that is not a history of this program
// (not SQLite, another program's database, damaged, or from a newer version of the layout) is
// reported with its path and never written.
//
// The layout, PRAGMA user_version:
//   1  results(id, saved_at, label, result_json): the JSON only.
//   2  results(id, saved_at, label, and the figures of ResultFigures as columns, indexed by N,
//      machine key and label) and result_json(id, json): listing reads the small rows only,
//      a result's JSON is read when it is shown. A version 1 file is upgraded on opening.

namespace history {

namespace sqlite {
class Connection; // SqliteConnection.h, private to the history
struct SqliteError;
} // namespace sqlite

inline constexpr int historyLayoutVersion = 2;
// PRAGMA application_id of a history, "QRVX": what tells it from another program's database.
inline constexpr std::int32_t historyApplicationId = 0x51525658;

// One saved result as the history lists it, without its JSON.
struct HistoryEntry {
    std::int64_t id = 0;
    std::string savedAt; // UTC, ISO 8601 to the second
    std::optional<std::string> label;
    ResultFigures figures; // all but runTimesUs, which only the JSON holds
};

class History {
public:
    // Opens the history at path. When the file does not exist, create makes it (and the
    // folders above it, user-only); without create the history is empty and nothing is made,
    // so that listing and showing store nothing. A new history is made whole under a name of
    // its own beside path and then linked into place: path is never an empty or half-made
    // file, and a failed making (a full disk) leaves nothing behind. An empty file at path is
    // not a history, like any other file of another program's.
    static std::variant<History, HistoryError> open(const std::string& path, bool create);

    History(History&& other) noexcept;
    History& operator=(History&& other) noexcept;
    ~History();

    const std::string& path() const { return path_; }

    // Saves a fresh result under an optional label: its row of figures taken from record, and
    // resultJson, the text that --json printed for it (resultJson(record), or that with members
    // of its own added), kept byte for byte and never read back here. The new id, which is
    // never given again, even after its result is forgotten.
    std::variant<std::int64_t, HistoryError> save(const ResultRecord& record,
                                                  std::string_view resultJson,
                                                  const std::optional<std::string>& label);

    // Newest first. Reads the listing's rows only: damage elsewhere (in the results' JSON, say)
    // goes unseen here; check() finds it.
    std::variant<std::vector<HistoryEntry>, HistoryError> entries();

    // Reads every page of the file for damage (SQLite's quick check): the damaged error, or
    // nullopt for a sound file (or none at all).
    std::optional<HistoryError> check();

    // The listing's row of id, nullopt when there is no such result.
    std::variant<std::optional<HistoryEntry>, HistoryError> entry(std::int64_t id);

    // The saved JSON of id, nullopt when there is no such result.
    std::variant<std::optional<std::string>, HistoryError> resultJson(std::int64_t id);

    // The newest result saved under label, nullopt when there is none.
    std::variant<std::optional<std::int64_t>, HistoryError> newestWithLabel(std::string_view label);

    // Removes id and its JSON; false when there was no such result.
    std::variant<bool, HistoryError> forget(std::int64_t id);

private:
    History(std::string path, std::unique_ptr<sqlite::Connection> connection);
    static std::variant<History, HistoryError> openFile(const std::string& path, bool create);
    HistoryError readError(const sqlite::SqliteError& error) const;
    HistoryError writeError(const sqlite::SqliteError& error) const;

    std::string path_;
    std::unique_ptr<sqlite::Connection> connection_; // none for a history that does not exist yet
};

// For a front end's "Save to history" command: saves record with its resultJson (as save does)
// under label in the history at historyPath(); the new id, or the text that says why it failed,
// with the path in quotes.
std::variant<std::int64_t, std::string> saveToHistory(const ResultRecord& record,
                                                      std::string_view resultJson,
                                                      const std::optional<std::string>& label);

} // namespace history
