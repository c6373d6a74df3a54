#include "runner/RunnerChart.h"

#include "runner/EscapedText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#ifdef QUORVEX_HAS_CHARTS
#include "chart/ChartFiles.h"

#include <QFile>
#include <QtGlobal>
#endif

bool chartsAvailable() {
#ifdef QUORVEX_HAS_CHARTS
    return true;
#else
    return false;
#endif
}

std::optional<std::string> chartPathRefusal(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string suffix = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (suffix == "png" || suffix == "svg")
        return std::nullopt;
    return "--chart: \"" + escapedArgument(path) + "\" must end in .png or .svg";
}

std::optional<std::string> writeChartFile(const SweepResult& sweep, const std::string& path) {
#ifdef QUORVEX_HAS_CHARTS
    // Qt's notes about the session it starts up in ("XDG_RUNTIME_DIR not set") are no concern of
    // a chart file; whether the file was written comes back as the result.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
    struct RestoreHandler {
        QtMessageHandler handler;
        ~RestoreHandler() { qInstallMessageHandler(handler); }
    } restore{previous};
    // A file name is bytes in the locale's encoding, as the program received it.
    if (const auto reason = writeSweepChart(sweep, QFile::decodeName(path.c_str())))
        return "could not write the chart file \"" + escapedArgument(path) +
               "\": " + reason->toStdString();
    return std::nullopt;
#else
    (void)sweep;
    (void)path;
    return std::string(chartsUnavailableMessage);
#endif
}
