#include "pagesetupfile.h"

#include "profilefile.h"
#include "strtoint.h"
#include <tabulon/pagesettings.h>
#include <tabulon/tabulonerror.h>

#include <QRegularExpression>

namespace Tabulon {

namespace {

const QString General = QStringLiteral("0");
const QString Header = QStringLiteral("reportheader");

/** Stored flags are true when their first character is "1". */
bool flagOf(const QString &value)
{
    return value.startsWith(u'1');
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

PageSetupSettings readPageSetupFile(const QString &path)
{
    const ProfileFile ini(path);
    PageSetupSettings s;
    for (const auto &[key, text] : {std::pair{"digitno", &s.digitno}, std::pair{"topmargin", &s.topmargin},
                                    std::pair{"bottommargin", &s.bottommargin}, std::pair{"leftmargin", &s.leftmargin},
                                    std::pair{"rightmargin", &s.rightmargin}})
        *text = ini.readString(General, QLatin1StringView(key), *text);

    // The header gets the non-empty values in key order, from one reading
    // of the file however many lines the header has.
    for (const auto &[key, line] : ini.entries(Header))
        if (!line.isEmpty())
            s.reportheader.append(line);

    s.fasela = flagOf(ini.readString(General, QStringLiteral("fasela"), QStringLiteral("1")));
    s.op0 = flagOf(ini.readString(General, QStringLiteral("op0"), QStringLiteral("1")));
    s.op1 = flagOf(ini.readString(General, QStringLiteral("op1"), QStringLiteral("0")));
    return s;
}

bool writePageSetupFile(const QString &path, const PageSetupSettings &s)
{
    // The whole save is one replacement of the file: a failure, or the
    // process dying half-way, leaves the file as it was before the save.
    ProfileEdits edits;
    for (const auto &[key, text] : {std::pair{"digitno", &s.digitno}, std::pair{"topmargin", &s.topmargin},
                                    std::pair{"bottommargin", &s.bottommargin}, std::pair{"leftmargin", &s.leftmargin},
                                    std::pair{"rightmargin", &s.rightmargin}})
        edits.writeString(General, QLatin1StringView(key), text->trimmed());

    edits.eraseSection(Header);
    for (qsizetype i = 0; i < s.reportheader.size(); ++i)
        edits.writeString(Header, QString::number(i), s.reportheader.at(i));

    edits.writeString(General, QStringLiteral("fasela"), flagText(s.fasela));
    edits.writeString(General, QStringLiteral("op0"), flagText(s.op0));
    edits.writeString(General, QStringLiteral("op1"), flagText(s.op1));

    ProfileFile ini(path);
    return ini.apply(edits);
}

QStringList reportHeaderLines(const PageSetupSettings &settings)
{
    QString text = settings.reportheader.join(u'\n');
    if (!settings.reportheader.isEmpty() && settings.reportheader.constLast().isEmpty())
        text += u'\n';
    text.replace(QChar::Nbsp, u' ');
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void convertPageSetup(const PageSetupSettings &s, PageSetup &setup)
{
    setup.headerLines = reportHeaderLines(s);
    const auto whole = [](const QString &text) { return ui::strToInt(text.trimmed()); };
    // A margin below 0 would widen the page past its paper (blank pages); one
    // past any paper is no margin either. Both are refused by their key.
    const auto margin = [&whole](const char *key, const QString &text) {
        const int mm = whole(text);
        if (mm < 0 || mm > MaxMarginMm)
            throw Error(QStringLiteral("The page settings' %1=%2 cannot be used: a margin is a whole number "
                                       "of millimetres from 0 to %3.")
                            .arg(QLatin1String(key), text.trimmed(), QString::number(MaxMarginMm)));
        return mm;
    };
    ReportPage &page = setup.page;
    page.setLeftMargin(margin("leftmargin", s.leftmargin));
    page.setRightMargin(margin("rightmargin", s.rightmargin));
    page.setTopMargin(margin("topmargin", s.topmargin));
    page.setBottomMargin(margin("bottommargin", s.bottommargin));
    page.setOrientation(s.portrait() ? Orientation::Portrait : Orientation::Landscape);
    setup.decimals = whole(s.digitno);
    setup.useSeparator = s.fasela;
}

PageSetup pageSetupOf(const PageSetupSettings &settings, const ReportPage &paper)
{
    PageSetup setup;
    setup.page = paper;
    convertPageSetup(settings, setup);
    return setup;
}

} // namespace Tabulon
