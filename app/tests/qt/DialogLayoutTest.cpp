#include "app/qt/DialogLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A label and a button on one band, two edit boxes on the band below: the label's text wants
// 30 pixels more than its box, the button's 60 more.
const QSize templateSize(200, 100);
std::vector<LayoutControl> twoBands() {
    return {
        {QRect(10, 10, 50, 10), 80}, // label
        {QRect(70, 8, 40, 14), 100}, // button, right of the label on its band
        {QRect(10, 40, 50, 12)},     // edit box below the label
        {QRect(70, 40, 50, 12)},     // edit box right of the label, but on the band below
    };
}

} // namespace

TEST(DialogLayout, TextsThatFitKeepTheTemplate) {
    std::vector<LayoutControl> controls = twoBands();
    controls[0].textWidth = 50; // just fits
    controls[1].textWidth = 0;  // no text to fit
    const DialogLayout layout = layOutDialog(controls, templateSize);
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(layout.geometry[i], controls[i].box) << i;
    EXPECT_EQ(layout.size, templateSize);
}

TEST(DialogLayout, AWiderTextPushesItsBandAndWidensTheDialog) {
    const DialogLayout layout = layOutDialog(twoBands(), templateSize);
    EXPECT_EQ(layout.geometry[0], QRect(10, 10, 80, 10));
    // Moved by the label's growth (its 10-pixel gap kept), then grown for its own text.
    EXPECT_EQ(layout.geometry[1], QRect(100, 8, 100, 14));
    EXPECT_EQ(layout.geometry[2], QRect(10, 40, 50, 12));
    EXPECT_EQ(layout.geometry[3], QRect(70, 40, 50, 12)) << "another band stays put";
    // The template's narrowest right margin (80, the lower right edit box's) is kept.
    EXPECT_EQ(layout.size, QSize(280, 100));
}

TEST(DialogLayout, ARightAlignedLabelGrowsLeftAsFarAsTheMarginAllows) {
    struct Row {
        const char* what;
        int textWidth;
        QRect expected;
    };
    const Row rows[] = {
        {"room enough on the left", 60, QRect(10, 60, 60, 10)},
        {"the rest to the right", 70, QRect(10, 60, 70, 10)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<LayoutControl> controls = {
            {QRect(10, 10, 20, 10)}, // sets the left margin
            {QRect(30, 60, 40, 10), row.textWidth, /*alignRight=*/true},
        };
        const DialogLayout layout = layOutDialog(controls, templateSize);
        EXPECT_EQ(layout.geometry[1], row.expected);
    }
}
