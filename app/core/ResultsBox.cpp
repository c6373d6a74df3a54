#include "app/core/ResultsBox.h"

#include "app/core/CountText.h"
#include "app/core/FindMessages.h"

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
    box.saves = {{"JSON (*.json)", resultJson(report).dump() + "\n"},
                 {"CSV (*.csv)", runsCsv(report)}};
    return box;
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
