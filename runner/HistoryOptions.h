#pragma once

#include <optional>
#include <string>
#include <vector>

// The options that keep results and compare them (HistoryCommands.h). Nothing is stored unless
// save is set.
struct HistoryOptions {
    bool save = false;                         // --save: store the job's result in the history
    std::optional<std::string> label;          // --label TEXT, with --save
    bool list = false;                         // --history
    std::optional<std::string> show;           // --show ID|LABEL
    std::vector<std::string> compare;        // --compare A B C ...: ids, labels or files of --json
    std::optional<std::string> baseline;     // --baseline ID|LABEL: a job against a saved result
    std::optional<std::string> failIfSlower; // --fail-if-slower PCT, with --baseline or --compare
    bool allowDifferent = false;             // --allow-different: gate unlike jobs all the same
    std::optional<std::string> forget;         // --forget ID
    std::optional<std::string> exportMarkdown; // --export-markdown FILE
    std::optional<std::string> exportHtml;     // --export-html FILE: a self-contained page
};
