#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// One control as the layout sees it: its box from the template (in pixels; a picture's at its
// own size) and, for a control whose text must show whole, the width that text wants.
struct LayoutControl {
    QRect box;
    int textWidth = 0;       // 0: keeps its box's width (edit boxes, pictures)
    bool alignRight = false; // a right-aligned label grows to the left first
};

struct DialogLayout {
    std::vector<QRect> geometry; // one box per control, in the given order
    QSize size;                  // the dialog's
};

// The template's boxes where every text fits: left to right, each control whose text needs more
// room grows, and what lies to its right on the same band moves by as much, keeping the gap the
// template has between the two. The dialog is at least templateSize and keeps the template's
// narrowest right margin. Pure: no widget is read or moved.
DialogLayout layOutDialog(const std::vector<LayoutControl>& controls, QSize templateSize);
