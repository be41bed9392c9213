/*
 * Checks the texts of three command-line options and lays the accepted values over a set of page
 * settings. A null text leaves its option unset, and an unset option leaves the setting as it was.
 */
#include "pageoptions.h"

#include <QRegularExpression>

using namespace Tabulon;

namespace {

bool isWholeNumber(const QString &text)
{
    // One to six digits only: "015" passes, while "", "-5" and "1.5" fail.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
    return digits.match(text).hasMatch();
}

} // namespace

QString parsePageOptions(const QString &margins, const QString &decimals, const QString &separator,
                         PageOptions &options)
{
    // Null means not given; an empty text is split into one empty part and refused.
    if (!margins.isNull()) {
        QStringList parts = margins.split(u',');
        for (QString &p : parts)
            p = p.trimmed();
        if (parts.size() != 4 || !std::all_of(parts.cbegin(), parts.cend(), isWholeNumber))
            return QStringLiteral("--margins takes four whole numbers of millimetres, left,top,right,bottom "
                                  "(\"10,15,10,15\"), not \"%1\".")
                .arg(margins);
        options.margins = parts;
    }
    // Margins accepted above stay in options even if a later text is refused.
    if (!decimals.isNull()) {
        if (!isWholeNumber(decimals.trimmed()))
            return QStringLiteral("--decimals takes a whole number of decimal places, not \"%1\".").arg(decimals);
        options.decimals = decimals.trimmed();
    }
    if (!separator.isNull()) {
        // Matched exactly, so "On" or " on" is refused.
        if (separator == QLatin1String("on"))
            options.separator = true;
        else if (separator == QLatin1String("off"))
            options.separator = false;
        else
            return QStringLiteral("--separator takes on or off, not \"%1\".").arg(separator);
    }
    return {};
}

PageSetupSettings withPageOptions(PageSetupSettings settings, const PageOptions &options)
{
    if (options.landscape) {
        // The two are written as opposites: landscape gives op0 false and op1 true.
        settings.op0 = !*options.landscape;
        settings.op1 = *options.landscape;
    }
    if (options.margins) {
        // Indexing relies on the four parts parsePageOptions checked.
        settings.leftmargin = options.margins->at(0);
        settings.topmargin = options.margins->at(1);
        settings.rightmargin = options.margins->at(2);
        settings.bottommargin = options.margins->at(3);
    }
    if (options.decimals)
        settings.digitno = *options.decimals;
    if (options.separator)
        settings.fasela = *options.separator;
    if (options.headerLines)
        settings.reportheader = *options.headerLines;
    return settings;
}
