/*
 * Starts the program: command-line requests are answered first, then the display is checked, and
 * only then does the dialog run.
 */
#include "app/qt/ApplicationIdentity.h"
#include "app/qt/CommandLine.h"
#include "app/qt/DisplayCheck.h"
#include "app/qt/QuorvexApp.h"
#include "platform/Memory.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char* argv[]) {
    platform::limitMallocArenas(); // before any thread starts
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (const std::optional<int> answered = answerCommandLine(arguments, std::cout))
        return *answered;
    // Checked before QApplication is constructed, because Qt aborts the process when it cannot
    // open a display.
    if (!displayAvailable(argc, argv))
        return reportNoDisplay();
    QApplication application(argc, argv);
    describeApplication();
    theApp.InitInstance(); // always false: the dialog's end is the program's
    return EXIT_SUCCESS;
}
