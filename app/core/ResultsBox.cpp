/*
 * Turns a finished result or a count text into a filled ReportBox for the caller to show. A
 * result's box also carries a callback that hands the record and its JSON to saveResultToHistory,
 * so the history is written only when that callback runs.
 */
#include "app/core/ResultsBox.h"

#include "history/History.h"
#include "history/HtmlPages.h"
#include "inputs/CountText.h"
#include "inputs/FindMessages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

ReportBox resultsReportBox(ResultRecord record) {
    const ResultsFields fields = resultsFieldsOf(record.job, record.processors);
    const std::string details = detailsText(record);
    ReportBox box;
    box.text = resultsText(fields, shownCount(record.permutations));
    if (record.statistics.warning) {
        box.text += "\n\n";
        box.text += *record.statistics.warning;
    }
    box.caption = resultsCaption;
    box.details = details;
    // Built from the record, not from box.text, so a change to the text above does not carry over
    // to the copied text.
    box.copyText = resultsText(record);
    box.copyText += "\n\n";
    box.copyText += details;
    box.fileName = "results.json";
    // The text that --json prints, so that the history gives it back byte for byte.
    std::string json = resultJson(record).dump();
    box.saves = {{"JSON (*.json)", json + "\n"},
                 {"CSV (*.csv)", runsCsv(record)},
                 {"HTML page (*.html)", history::resultHtmlPage(record, {.program = "Quorvex"})}};
    // Must stay last: record and json are moved from here, after the texts and saves have read
    // them. Copies of the callback share one record through the shared_ptr.
    box.saveToHistory = [kept = std::make_shared<const ResultRecord>(std::move(record)),
                         json = std::move(json)](const std::string& label) {
        return saveResultToHistory(*kept, json, label);
    };
    return box;
}

// An empty label is passed on as nullopt. The answer holds either an error string, returned
// unchanged with false, or the number of the new entry.
HistorySaveAnswer saveResultToHistory(const ResultRecord& record, const std::string& resultJson,
                                      const std::string& label) {
    const auto saved = history::saveToHistory(
        record, resultJson, label.empty() ? std::nullopt : std::optional<std::string>(label));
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
    // The question and the digit count stay in view below the number.
    box.longNumber = ReportBox::LongNumber{2, countText, {{"Text (*.txt)", countText + "\n"}}};
    box.fileName = "count.txt";
    // The comparison is strict: a count of exactly wholeCountLimit characters sets neither
    // copyText nor saves here, while longNumber has its own save entry at every length.
    if (countText.size() > wholeCountLimit) {
        box.copyText = countText;
        box.saves = {{"Text (*.txt)", countText + "\n"}};
    }
    return box;
}
