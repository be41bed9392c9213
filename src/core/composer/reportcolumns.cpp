/*
 * Supplies the row number's heading, adjusts repeated column titles and picks the grid columns to
 * offer, without shared state.
 */
#include "reportcolumns.h"

namespace Tabulon {

QString rowNumberTitle()
{
    return QStringLiteral("No.");
}

QStringList distinctTitles(QStringList titles)
{
    const qsizetype count = titles.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Later titles are compared as already changed: "A", "A", "A." ends as "A", "A.", "A..".
        for (qsizetype j = i + 1; j < count; ++j) {
            if (titles.at(j) == titles.at(i))
                titles[j] += QLatin1Char('.');
        }
    }
    return titles;
}

QList<int> reportableColumns(const QList<bool> &visible)
{
    QList<int> offered;
    for (int i = 0; i < int(visible.size()) && offered.size() < MaxReportColumns; ++i)
        if (visible.at(i))
            offered.append(i);
    return offered;
}

} // namespace Tabulon
