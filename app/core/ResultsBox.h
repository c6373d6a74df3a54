#pragma once

#include "app/core/DialogWindow.h"
#include "report/ResultReport.h"

#include <string>
#include <string_view>

// The Results box of a finished job: the six lines (the count in its shown form), then the
// warning when the runs varied too much; Details holds the runner's --details text; Copy gives
// what the runner prints with --details, every digit of the count included; Save… the runner's
// JSON or CSV, or the result as an HTML page; "Save to history…" keeps the record with the runner's
// JSON in the history (saveResultToHistory).
ReportBox resultsReportBox(ResultRecord record);

// Saves record with its resultJson in the history (history::saveToHistory) under label, or under
// none when label is empty: "Saved to the history as result <id>.", or the history's own text
// of what failed.
HistorySaveAnswer saveResultToHistory(const ResultRecord& record, const std::string& resultJson,
                                      const std::string& label);

// The confirmation of a Find command for a count of countText, the question and the digit count
// in view below the number; past wholeCountLimit digits it offers Copy and Save… of the whole
// number, which it does not show, and below that whenever the number scrolls.
ReportBox confirmationReportBox(const std::string& countText);
