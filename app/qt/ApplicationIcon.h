#pragma once

#include "app/core/Resources.h"

#include <QIcon>

// The icon of an icon group, at all its sizes; a null icon for any other handle.
QIcon iconOf(IconHandle icon);
