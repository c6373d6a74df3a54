#include "app/core/QuorvexApp.h"
#include "app/qt/ApplicationIdentity.h"
#include "app/qt/DisplayCheck.h"
#include "app/qt/QtDialogHost.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[]) {
    if (!displayAvailable(argc, argv))
        return reportNoDisplay();
    QApplication application(argc, argv);
    describeApplication();
    const QtDialogHost host;
    return theApp.InitInstance() ? QApplication::exec() : EXIT_SUCCESS;
}
