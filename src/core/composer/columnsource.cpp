/*
 * Builds a column list from a data set's fields, giving each column a title, a field name, a
 * starting width and an alignment. Widths come from measuring text: sample values are composed in
 * the default locale and measured in the cell font, then compared with the title in its own font.
 * The resulting source holds the address of the data set, so the data set must outlive any use of
 * that pointer. Making titles distinct is a separate step that rewrites the titles of a source
 * already filled.
 */
#include "columnsource.h"

#include "decimal.h"
#include "pixelfont.h"
#include "reportcolumns.h"
#include <tabulon/dataset.h>
#include <tabulon/field.h>

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace Tabulon {

// Hidden columns are included, so an index here is also an index into columns; makeTitlesDistinct
// relies on that.
QStringList ColumnSource::titles() const
{
    QStringList out;
    out.reserve(columns.size());
    for (const SourceColumn &c : columns)
        out.append(c.title);
    return out;
}

QList<bool> ColumnSource::visibility() const
{
    QList<bool> out;
    out.reserve(columns.size());
    for (const SourceColumn &c : columns)
        out.append(c.visible);
    return out;
}

namespace {

/** The width of a text in fm, rounded up. */
int widthOf(const QFontMetricsF &fm, const QString &text)
{
    // Rounding down could leave the column a fraction of a pixel short: 41.2 must become 42.
    return int(std::ceil(fm.horizontalAdvance(text)));
}

/**
 * The longest text a date, time or timestamp field shows in the default
 * locale: every month, every weekday (the 22nd to the 28th of a month hold
 * each once), every hour, in the widest digits.
 */
QString longestTemporalText(const QFontMetricsF &fm, FieldType type)
{
    const QLocale locale;
    // Zero is not tried, so the year built from this digit below always has four digits, such as
    // 8888 for 8. On a tie the lower digit stays.
    int digit = 1;
    for (int d = 2; d <= 9; ++d)
        if (fm.horizontalAdvance(QString::number(d)) > fm.horizontalAdvance(QString::number(digit)))
            digit = d;
    QString date, time;
    QDate bestDate;
    QTime bestTime;
    if (type != FieldType::Time) {
        // Starting below any real width makes the first candidate win, so bestDate is always set
        // to a valid date.
        qreal w = -1;
        for (int month = 1; month <= 12; ++month)
            for (int day = 22; day <= 28; ++day) {
                const QDate d(1111 * digit, month, day);
                const qreal dw = fm.horizontalAdvance(locale.toString(d, QLocale::ShortFormat));
                if (dw > w) {
                    w = dw;
                    bestDate = d;
                }
            }
    }
    if (type != FieldType::Date) {
        qreal w = -1;
        // The tens digit is capped at 5 to keep minutes and seconds valid: digit 8 gives 58, digit
        // 3 gives 33.
        const int minute = std::min(digit, 5) * 10 + digit;
        for (int hour = 0; hour < 24; ++hour) {
            const QTime t(hour, minute, minute, 999);
            const qreal tw = fm.horizontalAdvance(locale.toString(t, QLocale::ShortFormat));
            if (tw > w) {
                w = tw;
                bestTime = t;
            }
        }
    }
    switch (type) {
    case FieldType::Date: return locale.toString(bestDate, QLocale::ShortFormat);
    case FieldType::Time: return locale.toString(bestTime, QLocale::ShortFormat);
    // The widest date and the widest time were found independently and are joined here.
    default: return locale.toString(QDateTime(bestDate, bestTime), QLocale::ShortFormat);
    }
}

/** The longest value an exact decimal of this precision and scale prints: sign, grouped digits, point. */
QString longestDecimalText(const QFontMetricsF &fm, int precision, int scale)
{
    const QLocale locale;
    int digit = 8; // the widest digit; in most fonts all are as wide
    for (int d = 1; d <= 9; ++d)
        if (fm.horizontalAdvance(QString::number(d)) > fm.horizontalAdvance(QString::number(digit)))
            digit = d;
    // At least one integer digit remains for the leading zero: precision 10 with scale 2 gives 8
    // digits, precision 4 with scale 4 gives 1.
    const int integerDigits = std::max(1, precision - scale);
    QString text = locale.negativeSign()
                   + localizedIntegerDigits(QByteArray(integerDigits, char('0' + digit)), locale, true);
    if (scale > 0)
        text += locale.decimalPoint() + localizedDigits(QByteArray(scale, char('0' + digit)), locale);
    return text;
}

} // namespace

// Without a field the result is ten average characters plus 4 pixels, and the title font is not
// used.
int defaultColumnWidth(const QFont &font, const QFont &titleFont, const Field *field)
{
    const QFontMetrics fm(font);
    // A font reporting an average width of 0 would otherwise reduce the estimate to the bare
    // padding.
    const int avg = std::max(1, fm.averageCharWidth());
    int chars = 10;
    if (field) {
        switch (field->dataType()) {
        case FieldType::SmallInt:
        case FieldType::Word:
        case FieldType::Boolean: chars = 6; break;
        case FieldType::Integer:
        case FieldType::AutoInc: chars = 10; break;
        case FieldType::LargeInt: chars = 15; break;
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd: chars = 12; break;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime: break; // as wide as the longest value, below
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Unknown: chars = 20; break;
        case FieldType::Graphic:
        case FieldType::Blob:
        case FieldType::Bytes: chars = 10; break;
        }
    }
    int width = chars * avg + 4;
    if (field) {
        // Room for the longest value in the cell's margins and rule: a date
        // or time whole, an exact decimal with all the digits it declares.
        const QFontMetricsF fmf(font);
        // A temporal width replaces the estimate and may be narrower than it, while a decimal's
        // can only widen it. A Bcd field with no positive precision keeps the 12-character
        // estimate.
        if (isTemporalFieldType(field->dataType()))
            width = widthOf(fmf, longestTemporalText(fmf, field->dataType())) + 6;
        else if (field->dataType() == FieldType::Bcd && field->precision() > 0)
            width = std::max(width, widthOf(fmf, longestDecimalText(fmf, field->precision(), field->scale())) + 6);
        const QFontMetrics tfm(titleFont);
        // The title can only widen the column, so a short value under a long label still gets a
        // column that fits the label.
        width = std::max(width, tfm.horizontalAdvance(field->displayLabel()) + 10);
    }
    return width;
}

TextAlignment defaultColumnAlignment(FieldType type)
{
    return isNumericFieldType(type) ? TextAlignment::Right : TextAlignment::Left;
}

ColumnSource fieldColumnSource(const DataSet &dataSet)
{
    const QFont cellFont = ui::pixelFont(QStringLiteral("MS Sans Serif"), 11);
    const QFont titleFont = ui::pixelFont(QStringLiteral("MS Sans Serif"), 13);
    ColumnSource source;
    source.dataSet = &dataSet;
    for (const auto &field : dataSet.fields()) {
        SourceColumn c;
        c.title = field->displayLabel();
        c.fieldName = field->fieldName();
        c.width = defaultColumnWidth(cellFont, titleFont, field.get());
        c.alignment = defaultColumnAlignment(field->dataType());
        source.columns.append(c);
    }
    return source;
}

void makeTitlesDistinct(ColumnSource &source)
{
    // The new titles are matched to columns by position, so their order must be that of the titles
    // passed in.
    const QStringList titles = distinctTitles(source.titles());
    for (qsizetype i = 0; i < titles.size(); ++i)
        source.columns[i].title = titles.at(i);
}

} // namespace Tabulon
