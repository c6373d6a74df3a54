#include "app/qt/ApplicationIcon.h"

#include <QSize>
#include <QString>

// The icons are compiled into this static library, where nothing refers to them: the linker
// would drop them unless they are registered by name. Outside any namespace, as the macro needs.
static void registerIconResources() {
    Q_INIT_RESOURCE(quorvex);
}

QIcon iconOf(IconHandle icon) {
    static const bool registered = (registerIconResources(), true);
    Q_UNUSED(registered);
    if (icon != IconHandle{IDR_MAINFRAME})
        return QIcon();
    // The scalable picture serves every size that the group has no image for.
    QIcon result(QStringLiteral(":/icons/quorvex.svg"));
    for (const int size : iconGroupSizes)
        result.addFile(QStringLiteral(":/icons/quorvex-%1.png").arg(size), QSize(size, size));
    return result;
}
