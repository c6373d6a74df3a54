#pragma once

#include "history/HistoryError.h"

#include <string>
#include <variant>

namespace history {

// The history's file: $QUORVEX_HISTORY when set and not empty, else
// $XDG_DATA_HOME/quorvex/history.sqlite, else $HOME/.local/share/quorvex/history.sqlite.
std::variant<std::string, HistoryError> historyPath();

// Creates the folders of path's parent that are missing, each readable only by the user (0700);
// folders that exist keep their permissions. The file itself is not created.
std::variant<std::monostate, HistoryError> createHistoryFolder(const std::string& path);

} // namespace history
