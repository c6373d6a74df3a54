#pragma once

#include "history/Comparison.h"
#include "history/History.h"
#include "report/ResultRecord.h"
#include "report/html/ResultPage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The self-contained HTML pages (report/html) that need the history's statistics or types: a
// result with its median's interval, a comparison, and the listing of saved results.

namespace history {

// The result page with the median's 95% interval from the record's run times.
std::string resultHtmlPage(const ResultRecord& record, html::ResultPageNotes notes = {});

struct ComparisonPageNotes {
    std::string program = "quorvex-run";
    // The verdict of a threshold on the change, when one was given: "passed: ..." or
    // "failed: ...", shown in a box of its own.
    std::optional<std::string> verdict = {};
};

// Both sides' runs as dots on one time axis with their medians and intervals, the change with its
// interval, p and "~" when it is not significant, the verdict and the warnings.
std::string comparisonHtmlPage(const Comparison& comparison, const ComparisonPageNotes& notes = {});

// What the history page holds in full; past these, the older results are summarised.
struct HistoryPageLimits {
    std::size_t tableRows = 1000;      // the newest results, one row each
    std::size_t pointsPerSeries = 300; // a longer series is thinned to this many medians
};

// Permutations per second over time, one series per machine and N, and a table of the results
// (entries newest first, as History::entries gives them). filter describes the listing's filters
// when there are any ("N = 12"), shown under the heading.
std::string historyHtmlPage(const std::vector<HistoryEntry>& entries, const std::string& path,
                            const std::optional<std::string>& filter = std::nullopt,
                            const HistoryPageLimits& limits = {});

// Seconds since 1970 of an ISO 8601 UTC text such as "2026-12-22T06:25:31Z"; nullopt for a text
// that is not one.
std::optional<double> isoSeconds(std::string_view iso);

} // namespace history
