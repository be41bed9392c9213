#pragma once

#include <tabulon/tabulonerror.h>

#include <QString>

#include <limits>

namespace Tabulon {

namespace ui {

/**
 * Strict conversion of decimal text to an integer: an optional sign and digits,
 * nothing else (no blanks). Throws Error "'<text>' is not a valid integer
 * value" otherwise, also on overflow.
 */
inline int strToInt(const QString &text)
{
    const auto fail = [&text]() -> int { throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text)); };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return fail();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch < u'0' || ch > u'9')
            return fail();
        value = value * 10 + (ch - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return fail();
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return fail();
    return int(value);
}

} // namespace ui

} // namespace Tabulon
