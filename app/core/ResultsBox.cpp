#include "app/core/ResultsBox.h"

#include "inputs/CountText.h"
#include "inputs/FindMessages.h"
#include "history/History.h"

#include <cstdint>
#include <optional>
#include <variant>

ReportBox resultsReportBox(const ResultReport& report, std::string_view countText) {
    const ResultsFields fields = resultsFieldsOf(report.job, report.processors);
    const std::string details = detailsText(report);
    ReportBox box;
    box.text = resultsText(fields, shownCount(countText));
    if (report.statistics.warning) {
        box.text += "\n\n";
        box.text += *report.statistics.warning;
    }
    box.caption = resultsCaption;
    box.details = details;
    box.copyText = resultsText(fields, countText);
    box.copyText += "\n\n";
    box.copyText += details;
    box.fileName = "results.json";
    // The text that --json prints, so that the history gives it back byte for byte.
    std::string json = resultJson(report).dump();
    box.saves = {{"JSON (*.json)", json + "\n"}, {"CSV (*.csv)", runsCsv(report)}};
    box.saveToHistory = [json = std::move(json)](const std::string& label) {
        return saveResultToHistory(json, label);
    };
    return box;
}

HistorySaveAnswer saveResultToHistory(const std::string& resultJson, const std::string& label) {
    const auto saved = history::saveToHistory(
        resultJson, label.empty() ? std::nullopt : std::optional<std::string>(label));
    if (const auto* error = std::get_if<std::string>(&saved))
        return {false, *error};
    return {true, "Saved to the history as result " +
                      std::to_string(std::get<std::int64_t>(saved)) + "."};
}

ReportBox confirmationReportBox(const std::string& countText) {
    ReportBox box;
    box.text = confirmationText(countText);
    box.caption = confirmationCaption;
    box.buttons = MessageBoxButtons::okCancel;
    if (countText.size() > wholeCountLimit) {
        box.copyText = countText;
        box.fileName = "count.txt";
        box.saves = {{"Text (*.txt)", countText + "\n"}};
    }
    return box;
}
