#include "platform/user/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <cstdint>

#include "platform/user_interface.h"

namespace {

// Windows' MulDiv: the product over the divisor, rounded to the nearest integer.
int mulDiv(int number, int numerator, int denominator)
{
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

QFont templateFont(const DialogTemplate& dialog)
{
    QFont font = QApplication::font();
    if ((dialog.style & DS_SETFONT) == 0 || dialog.typeface == nullptr)
        return font;
    QString face = QString::fromLatin1(dialog.typeface);
    if (QFontDatabase::families().contains(face, Qt::CaseInsensitive))
        font.setFamily(face);
    if (dialog.pointSize > 0)
        font.setPointSize(dialog.pointSize);
    return font;
}

} // namespace

DialogFont dialogFont(const DialogTemplate& dialog)
{
    QFont font = templateFont(dialog);
    QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded, as Windows computes a dialog's base unit.
    int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogFont{font, (letters / 26 + 1) / 2, metrics.height()};
}

QRect dialogUnitsToPixels(const DialogFont& font, int x, int y, int width, int height)
{
    return QRect(mulDiv(x, font.baseWidth, 4), mulDiv(y, font.baseHeight, 8),
                 mulDiv(width, font.baseWidth, 4), mulDiv(height, font.baseHeight, 8));
}
