#include "app/qt/ApplicationIdentity.h"

#include "app/core/Resources.h"
#include "app/qt/ApplicationIcon.h"

#include <QApplication>

void describeApplication() {
    QApplication::setApplicationName(QString::fromUtf8(
        applicationTitle.data(), static_cast<qsizetype>(applicationTitle.size())));
    QApplication::setApplicationVersion(QString::fromStdString(versionText(fileVersion)));
    // The .desktop entry that the install puts beside the program (its name is the application's
    // reverse-DNS id), for Wayland compositors to find the icon and the name.
    QApplication::setDesktopFileName(QStringLiteral("org.quorvex.Quorvex"));
    QApplication::setWindowIcon(iconOf(loadIcon(IDR_MAINFRAME)));
}
