#include "reportjob.h"

#include "batchprint.h"
#include "columnsource.h"
#include "composer.h"
#include "fontsubstitutions.h"
#include "page.h"
#include "pagetables.h"
#include "recordreader.h"
#include "reportchoices.h"
#include "reportcolumns.h"
#include "reportlayout.h"
#include "reportpdf.h"
#include "serverconnection.h"
#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/reportprinter.h>
#include <tabulon/rowview.h>
#include <tabulon/tabulonerror.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QIODevice>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

using namespace Tabulon;

namespace {

/**
 * The notice for characters of the report that no installed font has, each
 * shown with its code point; the first 20 named, the count of the others.
 */
QString missingFontNotice(const QString &characters)
{
    const QList<uint> codes = characters.toUcs4();
    constexpr qsizetype maxNamed = 20;
    QStringList named;
    for (qsizetype i = 0; i < codes.size() && i < maxNamed; ++i) {
        const char32_t c = codes.at(i);
        named << QStringLiteral("%1 (U+%2)")
                     .arg(QString::fromUcs4(&c, 1), QString::number(c, 16).toUpper().rightJustified(4, u'0'));
    }
    QString list = named.join(QStringLiteral(", "));
    if (codes.size() > maxNamed)
        list += QStringLiteral(" and %1 more").arg(codes.size() - maxNamed);
    return QStringLiteral("No installed font has %1 %2; %3 as the missing-glyph box.")
        .arg(codes.size() == 1 ? QStringLiteral("the character") : QStringLiteral("the characters"), list,
             codes.size() == 1 ? QStringLiteral("it prints") : QStringLiteral("they print"));
}

/** Characters of the produced pages that no installed font has. */
QString missingCharacters(const Report &report)
{
    const ReportPrinter *printer = report.printer();
    if (!printer || printer->pageCount() == 0)
        return QString();
    const Page page = printer->page(1);
    return page.fontTable() ? page.fontTable()->missingCharacters() : QString();
}

/** A column of the grid the program shows for the table. */
struct GridColumn
{
    QString title;
    const Field *field;
};

/** The program's grid over the table: one column a field, titled by its name, titles made distinct. */
ColumnSource gridSourceOf(const Table &table)
{
    ColumnSource source = fieldColumnSource(table);
    makeTitlesDistinct(source);
    return source;
}

/** The grid's columns with their fields. */
QList<GridColumn> gridColumnsOf(const Table &table, const ColumnSource &source)
{
    QList<GridColumn> columns;
    for (qsizetype i = 0; i < source.columns.size(); ++i)
        columns.append({source.columns.at(i).title, table.fields().at(i).get()});
    return columns;
}

/** Checks the titles and totals against the grid; the reason when they do not fit. */
QString checkRequest(const ReportRequest &request, const QList<GridColumn> &columns)
{
    QHash<QString, const Field *> byTitle;
    for (const GridColumn &column : columns)
        byTitle.insert(column.title, column.field);

    if (request.columns.isEmpty())
        return QStringLiteral("No column to print was given.");
    for (const QString &title : request.columns) {
        if (title != rowNumberTitle() && !byTitle.contains(title))
            return QStringLiteral("The table has no column titled \"%1\".").arg(title);
        if (request.columns.count(title) > 1)
            return QStringLiteral("The column \"%1\" is given more than once.").arg(title);
    }
    for (const QString &title : request.sums + request.averages) {
        if (!request.columns.contains(title))
            return QStringLiteral("A total is asked for \"%1\", which is not among the columns to print.").arg(title);
        if (request.sums.contains(title) && request.averages.contains(title))
            return QStringLiteral("The column \"%1\" can have a sum or an average, not both.").arg(title);
        const Field *field = byTitle.value(title);
        if (!field)
            return QStringLiteral("The column \"%1\" can have no sum or average.").arg(title);
        if (!canCarryTotal(field->dataType()))
            return noTotalMessage(title, field->dataType(), field->declaredType());
    }
    return QString();
}

/**
 * The report columns of the request in print order, with their totals; the
 * reason when the columns a report can show do not include one.
 */
QString chooseColumns(const ReportRequest &request, const ColumnSource &source, ReportChoices &choices)
{
    const QList<int> offered = reportableColumns(source.visibility());
    const auto indexOf = [&](const QString &title) {
        for (int i : offered)
            if (source.columns.at(i).title == title)
                return i;
        return -1;
    };

    for (const QString &title : request.columns) {
        if (title == rowNumberTitle()) {
            choices.columns.append({-1, TotalKind::None});
            continue;
        }
        const int i = indexOf(title);
        if (i < 0)
            return QStringLiteral("The dialog offers no row for \"%1\".").arg(title);
        TotalKind total = TotalKind::None;
        if (request.sums.contains(title))
            total = TotalKind::Sum;
        if (request.averages.contains(title))
            total = TotalKind::Average;
        choices.columns.append({i, total});
    }
    // The row number has no totals to offer.
    for (const QString &title : request.sums + request.averages)
        if (title == rowNumberTitle())
            return QStringLiteral("The column \"%1\" can have no sum or average.").arg(title);
    choices.totalRows = !request.sums.isEmpty() || !request.averages.isEmpty();
    return QString();
}

/** The grid column of this title, or nullptr. */
const GridColumn *columnTitled(const QList<GridColumn> &grid, const QString &title)
{
    for (const GridColumn &column : grid)
        if (column.title == title)
            return &column;
    return nullptr;
}

/** The direction a sort text asks for, and the title it names. */
QString sortTitle(const QString &text, bool *descending)
{
    *descending = false;
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon >= 0) {
        const QString direction = text.mid(colon + 1);
        if (direction == QLatin1String("desc") || direction == QLatin1String("asc")) {
            *descending = direction == QLatin1String("desc");
            return text.left(colon);
        }
    }
    return text;
}

/**
 * The rows asked for: groups, then sorts, and filters, by grid title (a group
 * sorted by --sort takes its direction). The reason (wrong usage) when one
 * does not fit.
 */
QString chooseRows(const ReportRequest &request, const QList<GridColumn> &grid, RowView &view)
{
    QStringList sorted;
    QStringList sortTexts = request.sorts;
    for (const QString &title : request.groups) {
        const GridColumn *column = columnTitled(grid, title);
        if (!column)
            return QStringLiteral("--group: the table has no column titled \"%1\".").arg(title);
        const FieldType type = column->field->dataType();
        if (type == FieldType::Blob || type == FieldType::Graphic || type == FieldType::Bytes
            || type == FieldType::Memo)
            return QStringLiteral("--group: the column \"%1\" holds long texts, bytes or pictures, which make no "
                                  "groups.")
                .arg(title);
        if (sorted.contains(title))
            return QStringLiteral("--group: the column \"%1\" is given more than once.").arg(title);
        sorted << title;
        bool descending = false;
        for (qsizetype i = 0; i < sortTexts.size(); ++i) {
            bool d = false;
            if (sortTitle(sortTexts.at(i), &d) == title) {
                descending = d;
                sortTexts.removeAt(i);
                break;
            }
        }
        view.sort.push_back({column->field->fieldName(), descending});
    }
    for (const QString &text : std::as_const(sortTexts)) {
        bool descending = false;
        const QString title = sortTitle(text, &descending);
        const GridColumn *column = columnTitled(grid, title);
        if (!column)
            return QStringLiteral("--sort: the table has no column titled \"%1\".").arg(title);
        const FieldType type = column->field->dataType();
        if (type == FieldType::Blob || type == FieldType::Graphic || type == FieldType::Bytes)
            return QStringLiteral("--sort: the column \"%1\" holds bytes or pictures, which have no order.").arg(title);
        if (sorted.contains(title))
            return QStringLiteral("--sort: the column \"%1\" is given more than once.").arg(title);
        sorted << title;
        view.sort.push_back({column->field->fieldName(), descending});
    }
    QStringList titles;
    std::vector<FieldType> types;
    for (const GridColumn &column : grid) {
        titles << column.title;
        types.push_back(column.field->dataType());
    }
    for (const QString &text : request.filters) {
        try {
            FilterCondition condition = parseFilterCondition(text, titles, types);
            condition.field = columnTitled(grid, condition.field)->field->fieldName();
            view.filter.push_back(condition);
        } catch (const Error &e) {
            return QStringLiteral("--filter: ") + e.message();
        }
    }
    return {};
}

/**
 * Widens the columns to their longest value and title, within the band's
 * width and never narrower than the grid's width: what the columns ask for
 * beyond their width is granted in proportion when it does not all fit.
 */
void fitColumnWidths(Composition &composition, const Table &table, int bandWidth)
{
    QFont cellFont(QStringLiteral("Arial"));
    cellFont.setPointSize(12);
    QFont headingFont = cellFont;
    headingFont.setBold(true);
    const QFontMetrics cell(cellFont), heading(headingFont);
    const QLocale locale;

    QStringList fields;
    for (const CompositionColumn &c : composition.columns)
        if (c.gridIndex >= 0)
            fields << c.fieldName;
    QHash<QString, int> widest;
    if (!fields.isEmpty()) {
        RecordReader reader(table.snapshot(), fields);
        while (reader.next()) {
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant value = reader.value(i);
                if (value.isNull())
                    continue;
                const FieldType type = reader.fieldType(i);
                const QString text = isDecimalField(type) ? locale.toString(value.toDouble(), 'f',
                                                                            std::clamp(composition.decimals, 0, 5))
                                                          : fieldDisplayText(type, value);
                int &w = widest[fields.at(i)];
                w = std::max(w, cell.horizontalAdvance(text));
            }
        }
    }
    int used = 0, wanted = 0;
    QList<int> extra;
    for (const CompositionColumn &c : composition.columns) {
        const int want = std::max(widest.value(c.fieldName), heading.horizontalAdvance(c.title)) + 8;
        extra << std::max(0, want - c.width);
        used += c.width + 6;
        wanted += extra.last();
    }
    const int room = std::max(0, bandWidth - used - 12);
    for (qsizetype i = 0; i < composition.columns.size(); ++i) {
        const int grant = wanted <= room ? extra.at(i) : int(qint64(extra.at(i)) * room / std::max(1, wanted));
        composition.columns[i].width += grant;
    }
}

/** Opens the named table as the program's grid has it; false with the reason. */
bool openTable(Table &table, const TableName &name, QString *error)
{
    table.setObjectName(QStringLiteral("Table1"));
    if (!name.isValid()) {
        *error = QStringLiteral("No table named.");
        return false;
    }
    table.setSource(name);
    try {
        table.open();
    } catch (const Error &e) {
        *error = e.message();
        return false;
    }
    return true;
}

} // namespace

namespace {

/** Sets a limit on the server's answers for as long as it lives. */
class ServerTimeout
{
public:
    explicit ServerTimeout(int seconds)
        : m_seconds(seconds)
    {
        if (m_seconds > 0)
            setServerWaitLimit(m_seconds);
    }
    ~ServerTimeout()
    {
        if (m_seconds > 0)
            setServerWaitLimit(0);
    }
    ServerTimeout(const ServerTimeout &) = delete;
    ServerTimeout &operator=(const ServerTimeout &) = delete;

    /**
     * The reason of a failure the limit caused, as sentences naming the
     * statement that waited (the one that stopped the report when it says
     * so itself, else the first one given up); empty when the limit had no part.
     */
    QString message(const QString &error) const
    {
        if (m_seconds <= 0)
            return QString();
        const QString waited = error.startsWith(QLatin1String("The server gave no answer")) ? error
                                                                                            : serverWaitTimeout();
        return waited.isEmpty()
                   ? waited
                   : waited + QStringLiteral(" Check that the server runs, or allow more time with --timeout.");
    }

private:
    int m_seconds;
};

bool runReport(const ReportRequest &request, QIODevice *out, QString *error, QStringList *warnings, bool *wrongUsage);

} // namespace

bool listReportColumns(const TableName &name, QString *text, QString *error)
{
    Table table;
    if (!openTable(table, name, error))
        return false;
    const QList<GridColumn> grid = gridColumnsOf(table, gridSourceOf(table));
    QStringList lines{QStringLiteral("title\tfield\ttype\ttotal"),
                      rowNumberTitle() + QStringLiteral("\t\trow number\tno")};
    QList<bool> visible(grid.size(), true);
    for (int i : reportableColumns(visible)) {
        const Field *field = grid.at(i).field;
        lines << QStringList{grid.at(i).title, field->fieldName(), fieldTypeName(field->dataType()),
                             canCarryTotal(field->dataType()) ? QStringLiteral("yes") : QStringLiteral("no")}
                     .join(u'\t');
    }
    *text = lines.join(u'\n') + u'\n';
    return true;
}

bool runReportJob(const ReportRequest &request, QIODevice *out, QString *error, QStringList *warnings, bool *wrongUsage)
{
    const ServerTimeout timeout(request.timeout);
    if (runReport(request, out, error, warnings, wrongUsage))
        return true;
    // A statement given up for the limit fails as a lost connection does: say why.
    if (const QString waited = timeout.message(*error); !waited.isEmpty())
        *error = waited;
    return false;
}

namespace {

bool runReport(const ReportRequest &request, QIODevice *out, QString *error, QStringList *warnings, bool *wrongUsage)
{
    const auto fail = [error](const QString &why) {
        *error = why;
        return false;
    };
    if (wrongUsage)
        *wrongUsage = false;
    // The fonts the program's forms ask for, mapped as the program maps them.
    ui::installFontSubstitutions();

    Table table;
    TableName source = request.table;
    const bool timeoutGiven = std::any_of(source.options.cbegin(), source.options.cend(), [](const auto &option) {
        return option.first == QLatin1String("connect_timeout");
    });
    if (request.timeout > 0 && source.isPostgres() && !timeoutGiven)
        source.options.append({QStringLiteral("connect_timeout"), QString::number(std::max(2, request.timeout))});
    if (!openTable(table, source, error))
        return false;

    const ColumnSource columns = gridSourceOf(table);
    const QList<GridColumn> grid = gridColumnsOf(table, columns);
    ReportRequest asked = request;
    if (request.allColumns) {
        QList<bool> visible(grid.size(), true);
        asked.columns.clear();
        for (int i : reportableColumns(visible))
            asked.columns << grid.at(i).title;
    }
    if (const QString why = checkRequest(asked, grid); !why.isEmpty())
        return fail(why);
    RowView view;
    if (const QString why = chooseRows(asked, grid, view); !why.isEmpty()) {
        if (wrongUsage)
            *wrongUsage = true;
        return fail(why);
    }
    if (!view.isEmpty()) {
        try {
            table.setRowView(view);
        } catch (const Error &e) {
            return fail(e.message());
        }
    }
    const bool print = request.output == ReportRequest::Output::Printer;
    const BatchPrinting &printing = batchPrinting();
    if (print && !printing.isLoaded())
        return fail(printing.error);
    if (print && !printing.printersInstalled())
        return fail(QStringLiteral("No printer is installed."));

    // The report as the report form sets it up, on the default printer's
    // paper (A4 where the program has no way to the printers).
    Report report;
    const ReportBands bands = setUpReportBands(report);
    report.page().setPaperSize(defaultPrinterPaper(printing));
    QStringList errors;
    QObject::connect(&report, &Report::productionError, &report,
                     [&errors](const QString &message) { errors << message; });

    ComposerState state;
    try {
        const PageSetup setup = pageSetupOf(request.settings, report.page());
        ReportChoices choices;
        if (const QString why = chooseColumns(asked, columns, choices); !why.isEmpty())
            return fail(why);
        choices.title = request.title;
        for (const QString &title : request.groups)
            choices.groups.append(
                int(std::find_if(grid.cbegin(), grid.cend(), [&title](const GridColumn &c) { return c.title == title; })
                    - grid.cbegin()));
        choices.groupNewPage = request.groupNewPage;
        Composition composition = makeComposition(columns, setup, choices);
        if (request.fitWidths)
            fitColumnWidths(composition, table, composition.page.printableRect().width());
        composeReport(composition, bands, &table, state);
    } catch (const Error &e) {
        return fail(e.message());
    }

    try {
        switch (request.output) {
        case ReportRequest::Output::Pdf: {
            QString why;
            if (!writeReportPdf(report, out, &why))
                return fail(why);
            break;
        }
        case ReportRequest::Output::Layout: {
            // A production is started as for a preview: a report that cannot
            // start fails here too.
            report.prepare()->stopProduction();
            const QByteArray json = QJsonDocument(reportLayoutJson(report)).toJson(QJsonDocument::Indented);
            if (out->write(json) != json.size())
                return fail(out->errorString());
            break;
        }
        case ReportRequest::Output::Printer: {
            QString why;
            if (!printOnDefaultPrinter(printing, report, &why))
                return fail(why);
            break;
        }
        }
    } catch (const Error &e) {
        return fail(e.message());
    }
    // An error raised late (a production reported on the event queue) still counts.
    QCoreApplication::processEvents();
    if (!errors.isEmpty())
        return fail(errors.join(QLatin1Char('\n')));
    if (warnings && !state.leftOut.isEmpty())
        *warnings << leftOutNotice(state.leftOut);
    // A layout shows no glyph; what was printed or written tells what no font has.
    if (const QString missing = request.output == ReportRequest::Output::Layout ? QString() : missingCharacters(report);
        warnings && !missing.isEmpty())
        *warnings << missingFontNotice(missing);
    return true;
}

} // namespace
