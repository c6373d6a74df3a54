#pragma once

#include "report/ResultRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A finished job's result as one self-contained HTML page (HtmlText.h): the six Results lines, a
// summary, the run times as a chart (every run a dot, the median and its 95% interval marked),
// per-worker fairness as bars, the statistics, the runs, the workers and the machine as tables,
// and the warning about varying runs in a box.

namespace html {

// The median's interval, computed where the statistics of two samples live (history's
// medianInterval95); coverage below 0.95 when the runs are too few for a 95% interval.
struct MedianInterval {
    double lowUs = 0;
    double highUs = 0;
    double coverage = 0;
};

// What the page says beside the record: where the result came from and what it was saved as.
struct ResultPageNotes {
    std::string program = "quorvex-run"; // the program that measured or showed it
    std::optional<std::int64_t> savedId = {};
    std::optional<std::string> label = {};
    std::optional<std::string> savedAt = {};
    std::optional<MedianInterval> medianInterval = {};
    // More lines of the summary table, e.g. a cluster job's ranks.
    std::vector<std::pair<std::string, std::string>> facts = {};
    // A comparison against a baseline, already made into HTML, placed after the summary.
    std::string extraHtml = {};
};

std::string resultPage(const ResultRecord& record, const ResultPageNotes& notes = {});

// The parts that other pages share.
std::string machineFacts(const platform::MachineInfo& machine);
std::string warningBox(const std::string& text);
// "run time (ms)" ticks: the axis of run times in milliseconds.
std::string millisecondsTick(double microseconds);

} // namespace html
