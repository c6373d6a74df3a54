#pragma once

#include "app/core/DialogWindow.h"
#include "report/ResultReport.h"

#include <string>
#include <string_view>

// The Results box of a finished job: the six lines (the count in its shown form), then the
// warning when the runs varied too much; Details holds the runner's --details text; Copy gives
// what the runner prints with --details, every digit of the count included; Save… the runner's
// JSON or CSV; "Save to history…" keeps the runner's JSON in the history (saveResultToHistory).
// countText is every digit of N!.
ReportBox resultsReportBox(const ResultReport& report, std::string_view countText);

// Saves resultJson in the history (history::saveToHistory) under label, or under none when label
// is empty: "Saved to the history as result <id>.", or the history's own text of what failed.
HistorySaveAnswer saveResultToHistory(const std::string& resultJson, const std::string& label);

// The confirmation of a Find command for a count of countText; past wholeCountLimit digits it
// offers Copy and Save… of the whole number, which it does not show.
ReportBox confirmationReportBox(const std::string& countText);
