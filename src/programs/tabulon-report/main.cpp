// tabulon-report: makes the report of a table without a person at the screen,
// with the program's own composer and report engine and no widget at all.

#include "outputfile.h"
#include "pageoptions.h"
#include "pagesetupfile.h"
#include "reportjob.h"
#include <tabulon/reportprinter.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace Tabulon;

namespace {

// The process's exit codes. Usage is for a command line that is incomplete or contradicts itself;
// Failed covers files, the table and the report, and also a table name that does not parse.
enum ExitCode { Ok = 0, Failed = 1, Usage = 2 };

// Filled from the raw arguments in main before the message handler is installed, because the
// handler can be called before the parser exists.
bool g_verbose = false;

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The toolkit's own notices are for --verbose; the program speaks for itself.
    if (g_verbose || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Hands the code back so that main can report and leave in one statement. The text goes to
// standard error, which keeps standard output free for a report written to "-".
int complain(const QString &message, int code = Failed)
{
    std::fprintf(stderr, "tabulon-report: %s\n", qPrintable(message));
    return code;
}

/** A notice that does not stop the report. */
void warn(const QString &message)
{
    std::fprintf(stderr, "tabulon-report: warning: %s\n", qPrintable(message));
}

/** Checks that the settings file can be read; the reason when it cannot. */
QString checkSettingsFile(const QString &path)
{
    // The checks go from the plainest reason to the most technical, so a missing file or a folder
    // gets its own message instead of the system's error text. An empty result means the file can
    // be read.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The settings file %1 does not exist.").arg(QDir::toNativeSeparators(path));
    if (!info.isFile())
        return QStringLiteral("The settings file %1 is not a file.").arg(QDir::toNativeSeparators(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the settings file %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    // Opening can succeed where reading fails, so the whole file is read once as a test. The
    // contents are dropped; readPageSetupFile reads the file again later.
    file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read the settings file %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    return QString();
}

/**
 * The file that writing to path replaces: symbolic links followed to their
 * end, the folder made canonical. Empty when the links go round in a circle.
 */
QString writeTarget(const QString &path)
{
    // A link is followed even when the file it leads to does not exist, since that is the file
    // that writing would create.
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; QFileInfo(p).isSymLink(); ++hops) {
        // The loop counts the links already followed: a chain of 40 is resolved, while a 41st link
        // is taken for a circle and gives the empty result.
        if (hops == 40)
            return QString();
        p = QFileInfo(p).symLinkTarget();
    }
    const QFileInfo info(p);
    // Only the folder is made canonical, because a canonical path is empty for a file that does
    // not exist yet. With /data a link to /srv/data, the new file /data/new.pdf becomes
    // /srv/data/new.pdf. If the folder is missing too, the absolute path is returned as it is.
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

/**
 * The files a report reads and must never replace: a SQLite table's file and
 * what SQLite keeps beside it, the settings.
 */
QStringList inputFiles(const TableName &table, const QString &settings)
{
    QStringList files;
    if (table.isSqlite()) {
        // Resolved by the same function as the output's target, because main compares the two as
        // text. A path written another way, or reached through a link, would otherwise not match.
        const QString canonicalTable = writeTarget(table.filePath);
        files << canonicalTable;
        // Listed whether or not they exist at the moment: for /srv/sales.db the list also holds
        // /srv/sales.db-journal, /srv/sales.db-wal and /srv/sales.db-shm.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            files << canonicalTable + QLatin1String(suffix);
    }
    if (!settings.isEmpty())
        files << writeTarget(settings);
    return files;
}

} // namespace

// Runs from the cheap checks to the costly work: the command line, the table's file, the settings,
// the output, then the job. The output is opened after the other checks here have passed, so a
// mistake in the command line or a missing table leaves the output untouched. Each check that
// fails returns at once with its message and exit code.
int main(int argc, char **argv)
{
    // Memory freed between a report's pages is kept for the next page.
    keepFreedMemoryForReports();
    // No window is ever made; fonts and the PDF writer need a platform, the
    // offscreen one unless a platform is named explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Searched by hand because the parser needs the application object, and the toolkit may
    // already give notices while that object is being made.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--verbose") == 0)
            g_verbose = true;
    qInstallMessageHandler(quietMessages);
    // Has to be set before the application object is made. It fixes the logical resolution, so a
    // font's point size gives the same pixels whatever the platform reports.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tabulon-report"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes the report of a table, as the Tabulon button does: the columns in the order given, "
                       "totals, a title, the page settings of a settings file; writes a PDF file, prints on the "
                       "default printer, or writes the composed layout as JSON."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("table"),
                                 QStringLiteral("The table: a SQLite file (X.db holds the table X), "
                                                "FILE.db?table=NAME, or postgresql://user@host:port/database"
                                                "?table=schema.table (the password from PGPASSWORD or ~/.pgpass)."));
    // The names stand short first, long last. The message about an option given twice prints the
    // last name after two dashes, so this order matters for options with two names.
    const QCommandLineOption column({QStringLiteral("c"), QStringLiteral("column")},
                                    QStringLiteral("A column to print, by its grid title; \"No.\" for the row "
                                                   "number. Repeat it: the columns print in the order given."),
                                    QStringLiteral("title"));
    const QCommandLineOption sum(QStringLiteral("sum"), QStringLiteral("Sum the column of this title."),
                                 QStringLiteral("title"));
    const QCommandLineOption average(QStringLiteral("average"), QStringLiteral("Average the column of this title."),
                                     QStringLiteral("title"));
    const QCommandLineOption title({QStringLiteral("t"), QStringLiteral("title")}, QStringLiteral("The report title."),
                                   QStringLiteral("text"));
    const QCommandLineOption settings({QStringLiteral("s"), QStringLiteral("settings")},
                                      QStringLiteral("The page settings file (read only). Default: prsetup.ini "
                                                     "in the current directory when there is one, else the "
                                                     "built-in settings."),
                                      QStringLiteral("file"));
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Write the report to this PDF file (- for standard output; a "
                                                "device or a pipe is written to, never replaced)."),
                                 QStringLiteral("file"));
    const QCommandLineOption printer(QStringLiteral("print"),
                                     QStringLiteral("Print the report on the default printer."));
    const QCommandLineOption layout(QStringLiteral("layout"),
                                    QStringLiteral("Write the composed layout as JSON to this file (- for "
                                                   "standard output)."),
                                    QStringLiteral("file"));
    // Already read from the raw arguments above. It is declared here so that the parser accepts it
    // and the help text shows it.
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Show the toolkit's own notices."));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("A server's table: give up, naming the statement, when the "
                                                    "server does not answer within this many seconds (also the "
                                                    "time to connect, unless the URL gives connect_timeout). "
                                                    "Default: no limit."),
                                     QStringLiteral("seconds"));
    parser.addOptions({column, sum, average, title, settings, pdf, printer, layout, verbose, timeout});
    // What is printed and in which order.
    const QCommandLineOption allColumns(QStringLiteral("all-columns"),
                                        QStringLiteral("Print every column, in the table's order (in place of "
                                                       "--column)."));
    const QCommandLineOption listColumns(QStringLiteral("list-columns"),
                                         QStringLiteral("List the columns a report can print (title, field, type, "
                                                        "whether it can carry a total) and exit."));
    const QCommandLineOption sort(QStringLiteral("sort"),
                                  QStringLiteral("Sort by the column of this title, descending with :desc. Repeat "
                                                 "it: the first sorts first; the table's key breaks ties."),
                                  QStringLiteral("title[:desc]"));
    const QCommandLineOption filter(QStringLiteral("filter"),
                                    QStringLiteral("Print only the rows meeting 'TITLE OP VALUE': OP one of "
                                                   "contains, starts, =, <>, <, <=, >, >=, between (A and B), "
                                                   "empty, notempty. Repeat it: all must be met."),
                                    QStringLiteral("condition"));
    const QCommandLineOption group(QStringLiteral("group"),
                                   QStringLiteral("Group the rows by the column of this title: a heading before "
                                                  "each group, its totals after it. Repeat it for groups within "
                                                  "groups; the rows sort by the groups first."),
                                   QStringLiteral("title"));
    const QCommandLineOption groupNewPage(QStringLiteral("group-new-page"),
                                          QStringLiteral("Start each group of the first --group on a new page."));
    const QCommandLineOption fitWidths(QStringLiteral("fit-widths"),
                                       QStringLiteral("Widen the columns to their values within the page's "
                                                      "printable width."));
    // The page settings without a file: each one given takes the place of the settings file's.
    const QCommandLineOption landscape(QStringLiteral("landscape"), QStringLiteral("Landscape pages."));
    // Needed beside --landscape because a settings file may ask for landscape; leaving out
    // --landscape keeps what the file says.
    const QCommandLineOption portrait(QStringLiteral("portrait"), QStringLiteral("Portrait pages."));
    const QCommandLineOption margins(QStringLiteral("margins"),
                                     QStringLiteral("The margins in millimetres: left,top,right,bottom."),
                                     QStringLiteral("l,t,r,b"));
    const QCommandLineOption decimals(QStringLiteral("decimals"), QStringLiteral("Decimal places of numbers."),
                                      QStringLiteral("n"));
    const QCommandLineOption separator(QStringLiteral("separator"),
                                       QStringLiteral("The thousands separator: on or off."), QStringLiteral("on|off"));
    const QCommandLineOption headerLine(QStringLiteral("header-line"),
                                        QStringLiteral("A report header line. Repeat it for more lines."),
                                        QStringLiteral("text"));
    const QCommandLineOption noSettings(QStringLiteral("no-settings"),
                                        QStringLiteral("Do not read prsetup.ini of the current directory."));
    // An option must be added to the parser as well as declared: one that is missing from these
    // lists is refused as unknown on the command line.
    parser.addOptions({allColumns, listColumns, sort, filter, group, groupNewPage, fitWidths, landscape, portrait,
                       margins, decimals, separator, headerLine, noSettings});

    // Unlike process(), parse() does not end the program on an error, so the message and exit code
    // 2 come from complain. The help option must then be handled by hand, as below.
    if (!parser.parse(QCoreApplication::arguments()))
        return complain(parser.errorText(), Usage);
    // Tested before the table is counted, so that --help works without a table.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return Ok;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return complain(QStringLiteral("Give exactly one table (see --help)."), Usage);
    // An output or a setting given twice is not guessed at.
    for (const QCommandLineOption *once : {&pdf, &layout, &printer, &title, &settings}) {
        // Counts the uses under all names of the option together: "-t A --title B" finds t once
        // and title once, which makes 2 and is refused. Without this check value() would quietly
        // return the last one.
        qsizetype given = 0;
        for (const QString &optionName : once->names())
            given += parser.optionNames().count(optionName);
        if (given > 1)
            return complain(QStringLiteral("Give --%1 only once.").arg(once->names().constLast()), Usage);
    }

    // A name that does not parse is told why; the reason never repeats a
    // password the name held.
    QString nameError;
    TableName tableName = parseTableName(positional.first(), &nameError);
    if (!tableName.isValid())
        return complain(nameError);
    // Made absolute once, so that the listing, the file checks, the messages and the job all work
    // on the same full path.
    if (tableName.isSqlite())
        tableName.filePath = QFileInfo(tableName.filePath).absoluteFilePath();

    // Comes before the checks for an output and for columns, because a listing needs neither. The
    // other report options have no effect on it.
    if (parser.isSet(listColumns)) {
        QString text, error;
        if (!listReportColumns(tableName, &text, &error))
            return complain(error);
        // Written as UTF-8 whatever the locale, since column titles may hold characters that the
        // local encoding lacks.
        std::fprintf(stdout, "%s", text.toUtf8().constData());
        return Ok;
    }
    // Adds up the outputs asked for: "--pdf a.pdf --print" gives 2 and no output option gives 0,
    // and both are refused.
    const int outputs = int(parser.isSet(pdf)) + int(parser.isSet(printer)) + int(parser.isSet(layout));
    if (outputs != 1)
        return complain(QStringLiteral("Give exactly one output: --pdf FILE, --print or --layout FILE."), Usage);
    if (parser.isSet(landscape) && parser.isSet(portrait))
        return complain(QStringLiteral("Give --landscape or --portrait, not both."), Usage);
    if (parser.isSet(allColumns) && parser.isSet(column))
        return complain(QStringLiteral("Give --column or --all-columns, not both."), Usage);
    if (parser.isSet(settings) && parser.isSet(noSettings))
        return complain(QStringLiteral("Give --settings or --no-settings, not both."), Usage);
    PageOptions pageOptions;
    // An option that was not given goes in as a null string. The result is the reason for a
    // refusal, and an empty one means that the values were accepted.
    if (const QString why = parsePageOptions(parser.isSet(margins) ? parser.value(margins) : QString(),
                                             parser.isSet(decimals) ? parser.value(decimals) : QString(),
                                             parser.isSet(separator) ? parser.value(separator) : QString(),
                                             pageOptions);
        !why.isEmpty())
        return complain(why, Usage);
    // Set only when one of the two was given, so that otherwise the settings file's orientation
    // stands. Both together were refused above, so landscape not being set means portrait here.
    if (parser.isSet(landscape) || parser.isSet(portrait))
        pageOptions.landscape = parser.isSet(landscape);
    if (parser.isSet(headerLine))
        pageOptions.headerLines = parser.values(headerLine);

    ReportRequest request;
    request.table = tableName;
    // values() returns the titles in the order of the command line, and that is the order in which
    // the columns print. The sorts and groups below rely on it in the same way, the first one
    // given ranking highest.
    request.columns = parser.values(column);
    request.allColumns = parser.isSet(allColumns);
    request.sorts = parser.values(sort);
    request.filters = parser.values(filter);
    request.groups = parser.values(group);
    request.groupNewPage = parser.isSet(groupNewPage);
    if (request.groupNewPage && request.groups.isEmpty())
        return complain(QStringLiteral("--group-new-page needs a --group."), Usage);
    request.fitWidths = parser.isSet(fitWidths);
    request.sums = parser.values(sum);
    request.averages = parser.values(average);
    request.title = parser.value(title);
    // Exactly one output is set after the count above, so the last branch can only mean --layout.
    request.output = parser.isSet(pdf)       ? ReportRequest::Output::Pdf
                     : parser.isSet(printer) ? ReportRequest::Output::Printer
                                             : ReportRequest::Output::Layout;
    // The opposite mistake, both options at once, was refused above; from here on the request
    // names its columns in exactly one way.
    if (request.columns.isEmpty() && !request.allColumns)
        return complain(QStringLiteral("Give at least one --column, or --all-columns."), Usage);
    if (parser.isSet(timeout)) {
        bool number = false;
        // toInt accepts nothing but a whole number: "30s" clears the flag, while 0 and 86401
        // convert but fall outside the range. Without the option the request keeps its own
        // default.
        request.timeout = parser.value(timeout).toInt(&number);
        if (!number || request.timeout < 1 || request.timeout > 86400)
            return complain(QStringLiteral("--timeout takes a whole number of seconds from 1 to 86400, not \"%1\".")
                                .arg(parser.value(timeout)),
                            Usage);
    }

    // A server's table has no local file to look at, so trouble with it shows up when the job
    // runs.
    if (request.table.isSqlite()) {
        const QString tableFile = request.table.filePath;
        const QFileInfo tableInfo(tableFile);
        if (!tableInfo.exists())
            return complain(
                QStringLiteral("The table file %1 does not exist.").arg(QDir::toNativeSeparators(tableFile)));
        if (!tableInfo.isFile() || !tableInfo.isReadable())
            return complain(QStringLiteral("Cannot read the table file %1.").arg(QDir::toNativeSeparators(tableFile)));
    }

    // The settings file is only read: the program never writes it, nor
    // anywhere that file's name could point.
    QString settingsPath = parser.value(settings);
    // The file in the current directory is a fallback: it is used when no settings path was given,
    // --no-settings is absent and the file exists. Since the user did not name it, the program
    // says that it is reading it, on standard error so as not to mix with a report on standard
    // output.
    if (settingsPath.isEmpty() && !parser.isSet(noSettings) && QFileInfo::exists(QStringLiteral("prsetup.ini"))) {
        settingsPath = QStringLiteral("prsetup.ini");
        std::fprintf(stderr, "tabulon-report: reading the page settings of ./prsetup.ini (--no-settings ignores it)\n");
    }
    if (!settingsPath.isEmpty()) {
        // Checked beforehand because the call below hands back settings alone and no reason for a
        // failure.
        if (const QString why = checkSettingsFile(settingsPath); !why.isEmpty())
            return complain(why);
        request.settings = readPageSetupFile(settingsPath);
    }
    // Applied after the file is read, so that an option on the command line wins over the file. It
    // also runs without a file, and then changes the built-in settings.
    request.settings = withPageOptions(request.settings, pageOptions);

    // A regular file (or a new name) is written to a temporary file beside it
    // and takes its name only when complete; a device, a pipe or standard
    // output ("-") is written to in place (OutputFile).
    QString outputPath = parser.isSet(pdf) ? parser.value(pdf) : parser.value(layout);
    // Stays null when printing: the job then gets no device, and there is nothing to commit at the
    // end.
    std::unique_ptr<OutputFile> output;
    if (request.output != ReportRequest::Output::Printer) {
        if (outputPath.isEmpty())
            return complain(QStringLiteral("The output file name is empty."), Usage);
        // For an output written in place the target remains the name as given; the search for
        // links and input files below is for outputs that replace a file.
        QString target = outputPath;
        if (!OutputFile::writesInPlace(outputPath)) {
            outputPath = QFileInfo(outputPath).absoluteFilePath();
            // Links are followed to the file they lead to: that file is the one
            // replaced, and it must not be one the report reads.
            target = writeTarget(outputPath);
            if (target.isEmpty())
                return complain(QStringLiteral("Cannot write %1: its symbolic links lead round in a circle.")
                                    .arg(QDir::toNativeSeparators(outputPath)));
            // Compares the resolved target, so an indirect hit counts too: if out.pdf is a link to
            // the table's own sales.db, the target is sales.db and the report is refused.
            if (inputFiles(request.table, settingsPath).contains(target)) {
                // When the name given is itself the input file, one path is enough; otherwise the
                // message shows both, because the user cannot tell from the name where it leads.
                if (target == outputPath)
                    return complain(QStringLiteral("The output %1 would overwrite an input file.")
                                        .arg(QDir::toNativeSeparators(outputPath)));
                return complain(QStringLiteral("The output %1 leads to %2 and would overwrite an input file.")
                                    .arg(QDir::toNativeSeparators(outputPath), QDir::toNativeSeparators(target)));
            }
            // Tells of a link in the file's own name. A link among its folders brings no warning,
            // although the target has been resolved through it.
            if (QFileInfo(outputPath).isSymLink())
                warn(QStringLiteral("The output %1 is a symbolic link: the report replaces %2.")
                         .arg(QDir::toNativeSeparators(outputPath), QDir::toNativeSeparators(target)));
        }
        output = std::make_unique<OutputFile>(outputPath, target);
        // Opened before the job starts, so an output that cannot be opened is reported before any
        // row is read.
        if (!output->open())
            return complain(output->errorString());
    }

    QString error;
    QStringList warnings;
    bool wrongUsage = false;
    const bool ok = runReportJob(request, output ? output->device() : nullptr, &error, &warnings, &wrongUsage);
    if (!ok) {
        // A failed write names the file it failed on (a full disk).
        if (output && output->writeFailed())
            return complain(output->writeError());
        // Some mistakes, unlike those caught above, are found only by the job; it marks them
        // through wrongUsage so that they still end with exit code 2.
        return complain(error, wrongUsage ? Usage : Failed);
    }
    // Reached after a successful job only; a failed one prints its error and drops the warnings
    // gathered so far.
    for (const QString &warning : warnings)
        warn(warning);
    // A regular file takes its name here, so every earlier return leaves an existing report under
    // that name as it was. Success is returned only after this step, because a complete report can
    // still fail to be put in place.
    if (output && !output->commit())
        return complain(output->errorString());
    return Ok;
}
