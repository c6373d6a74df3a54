#pragma once

#include "app/core/Resources.h"

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units tie a template's layout to its font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its character height. The
// average width is measured as the classic definition does, over "A".."Z" and "a".."z".
struct DialogBaseUnits {
    int x = 0; // average character width in pixels
    int y = 0; // character height in pixels

    static DialogBaseUnits of(const QFont& font);

    QRect toPixels(int x, int y, int cx, int cy) const;
    QSize toPixels(int cx, int cy) const;
};

// The font that a template's dialog is drawn with: the application's default font (the
// desktop's sans-serif user-interface face) at the template's point size, whatever face the
// template names; the dialog units follow whatever that face measures.
QFont dialogFont(const DialogTemplate& dialogTemplate);
