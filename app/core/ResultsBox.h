#pragma once

#include "app/core/DialogWindow.h"
#include "app/report/ResultReport.h"

#include <string>
#include <string_view>

// The Results box of a finished job: the six lines (the count in its shown form), then the
// warning when the runs varied too much; Details holds the runner's --details text; Copy gives
// what the runner prints with --details, every digit of the count included; Save… the runner's
// JSON or CSV. countText is every digit of N!.
ReportBox resultsReportBox(const ResultReport& report, std::string_view countText);

// The confirmation of a Find command for a count of countText; past wholeCountLimit digits it
// offers Copy and Save… of the whole number, which it does not show.
ReportBox confirmationReportBox(const std::string& countText);
