/*
 * Measures a font to get the base units and uses them to turn template coordinates into pixels.
 */
#include "app/qt/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// value * numerator / denominator, rounded half away from zero, in 64 bits.
int scaleRounded(int value, int numerator, int denominator) {
    // Half the denominator is added away from zero before the truncating division: 50 units at x =
    // 7 give 350 / 4, so 352 / 4 = 88, and -50 units give -88.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

} // namespace

DialogBaseUnits DialogBaseUnits::of(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages 52 letters, rounding to the nearest pixel: a width of 390 gives 15, then 16 / 2 =
    // 8.
    return DialogBaseUnits{(alphabet / 26 + 1) / 2, metrics.height()};
}

QRect DialogBaseUnits::toPixels(int left, int top, int cx, int cy) const {
    return QRect(scaleRounded(left, x, 4), scaleRounded(top, y, 8), scaleRounded(cx, x, 4),
                 scaleRounded(cy, y, 8));
}

QSize DialogBaseUnits::toPixels(int cx, int cy) const {
    return QSize(scaleRounded(cx, x, 4), scaleRounded(cy, y, 8));
}

QFont dialogFont(const DialogTemplate& dialogTemplate) {
    QFont font = QApplication::font();
    // Changes a copy; the application's font stays as it is.
    font.setPointSize(dialogTemplate.fontPointSize);
    return font;
}
