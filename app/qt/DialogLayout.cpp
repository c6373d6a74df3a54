/*
 * Widens controls to fit their texts in one pass from left to right, working out each push from
 * the template's boxes and the boxes already placed, then sizes the dialog around the result.
 */
#include "app/qt/DialogLayout.h"

#include <algorithm>
#include <cstddef>
#include <limits>

DialogLayout layOutDialog(const std::vector<LayoutControl>& controls, QSize templateSize) {
    DialogLayout layout;
    std::vector<QRect>& geometry = layout.geometry;
    std::vector<QRect> original;
    for (const LayoutControl& control : controls)
        original.push_back(control.box);
    geometry = original;
    int leftMargin = std::numeric_limits<int>::max();
    for (const QRect& box : original)
        leftMargin = std::min(leftMargin, box.x());
    // Sorted by left edge, so that everything to the left of a control has its final box before
    // the control is placed. Indices are sorted, not boxes, to keep the result in the caller's
    // order.
    std::vector<std::size_t> byLeft(controls.size());
    for (std::size_t i = 0; i < byLeft.size(); ++i)
        byLeft[i] = i;
    std::stable_sort(byLeft.begin(), byLeft.end(), [&](std::size_t a, std::size_t b) {
        return original[a].x() < original[b].x();
    });
    for (const std::size_t i : byLeft) {
        for (const std::size_t j : byLeft) {
            const bool sameBand = original[j].top() < original[i].bottom() &&
                                  original[i].top() < original[j].bottom();
            if (j == i || original[j].x() >= original[i].x() || !sameBand)
                continue;
            // Keep the gap (or overlap) that the template has between the two.
            const int pushed = geometry[j].right() - original[j].right();
            // The largest push wins. If a box at x 10 grows from width 50 to 70, its right edge
            // moves by 20, and a neighbour at x 70 goes to 90: the gap of 10 stays.
            geometry[i].moveLeft(std::max(geometry[i].x(), original[i].x() + pushed));
        }
        int growth = controls[i].textWidth - geometry[i].width();
        if (controls[i].textWidth <= 0 || growth <= 0)
            continue;
        if (controls[i].alignRight) {
            // Growing to the left first keeps the label's box where the template put it.
            const int room = std::max(0, geometry[i].x() - leftMargin);
            // With growth 30 and room 20, the label takes 20 on the left and the remaining 10 on
            // the right, which then pushes its neighbours.
            const int left = std::min(growth, room);
            geometry[i].setLeft(geometry[i].x() - left);
            growth -= left;
        }
        geometry[i].setWidth(geometry[i].width() + growth);
    }

    layout.size = templateSize;
    // The narrowest margin of any template box, never negative; a box that overhangs the template
    // makes it 0.
    int rightMargin = templateSize.width();
    for (const QRect& box : original)
        rightMargin =
            std::min(rightMargin, std::max(0, templateSize.width() - box.x() - box.width()));
    for (const QRect& box : geometry)
        layout.size.setWidth(std::max(layout.size.width(), box.x() + box.width() + rightMargin));
    return layout;
}
