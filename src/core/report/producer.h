#pragma once

// Internal: the page producer. A plan is a self-contained copy of a report
// taken on the user-interface thread when a production starts; producing reads
// only the plan, the records and the stop token, so it runs on any thread and
// nothing the user interface does later changes a running production.

#include "expression.h"
#include "numbermask.h"
#include "page.h"
#include <tabulon/band.h>
#include <tabulon/reportelement.h>

#include <tabulon/dataset.h>

#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace Tabulon {

class Report;

namespace producer {

struct ElementPlan
{
    ElementKind kind = ElementKind::Label;
    QString name;
    int left = 0, top = 0, width = 0, height = 0;
    int fontIndex = -1;
    QFont font;
    TextAlignment alignment = TextAlignment::Left;
    bool alignToBand = false;
    bool autoSize = false;
    bool autoStretch = false;
    bool wordWrap = false;
    QString caption;
    int column = -1; // data text: the field's index in the record
    int cell = -1;   // data text of the detail band: its index in Plan::detailCells
    FieldType fieldType = FieldType::Unknown;
    NumberMask mask;
    std::shared_ptr<Expression> expression;
    bool resetAfterPrint = false;
    SysDataKind sysData = SysDataKind::DetailNo;
    ShapeKind shape = ShapeKind::Rectangle;
    bool inStamp = false;            // a shape drawn with the band's stamp (it overlaps no text)
    ReportElement *source = nullptr; // handed to the print event, never read by the producer
    std::function<void(ReportElement *, QString &)> onPrint;
};

struct BandPlan
{
    bool present = false;
    BandType type = BandType::Detail;
    int height = 0;
    Band *source = nullptr; // handed to the before-print event, never read by the producer
    std::function<void(Band *, bool &)> beforePrint;
    std::vector<ElementPlan> elements;
    bool hasStamp = false;  // some shapes overlap no text and go in one stamp
    int stamp = 0;          // the production's stamp of those shapes
    bool stretches = false; // a text may make the band taller than its height
};

/** One level of groups: its header and footer, and what tells its groups apart. */
struct GroupPlan
{
    BandPlan header;
    BandPlan footer;
    std::shared_ptr<Expression> expression; // null: one group of every record
    bool startNewPage = false;
    bool keepWithNext = false;
};

/** How a data cell of the detail band is formatted; a record source may do it ahead. */
struct CellFormat
{
    int column = -1;
    FieldType type = FieldType::Unknown;
    NumberMask mask;
};

struct Plan
{
    QSize paper;
    QRect printable;
    int bandWidth = 0;
    std::array<BandPlan, 6> bands; // by BandType, the group bands apart
    std::vector<GroupPlan> groups; // outermost first
    bool firstPageHeader = false;
    bool lastPageFooter = false;
    bool compression = true;  // the report's option: pages are kept compressed
    bool compressHere = true; // the producer compresses them itself (else its sink does)
    bool printIfEmpty = true;
    QString title;
    QLocale locale;
    std::shared_ptr<FontTable> fonts;
    bool hasDataSet = false;
    DataSetSnapshot snapshot;
    QStringList readFields; // the fields read, in record order
    std::vector<FieldType> readTypes;
    std::vector<CellFormat> detailCells; // the detail band's data texts, in order
    std::vector<std::shared_ptr<Expression>> expressions;
    QStringList variables; // environment names, upper case
    std::vector<QVariant> variableValues;
    std::atomic<int> *pageNumber = nullptr; // the report's page counter
};

/**
 * Copies report into a plan. Throws Error when an expression does not
 * compile or names an unknown field, or a data text names a field the data set
 * does not have.
 */
std::unique_ptr<Plan> makePlan(const Report &report);

/** Records in data set order, on the producing thread. */
class RecordSource
{
public:
    virtual ~RecordSource() = default;
    /** Moves to the next record; false after the last. */
    virtual bool next() = 0;
    /** Fills record with the current record's values, in the plan's readFields order. */
    virtual void read(Expression::Record &record) = 0;
    /**
     * The current record's detail cells formatted as the plan's detailCells say,
     * for a source that formats ahead (on a thread of its own); null otherwise.
     */
    virtual const QString *cells() const { return nullptr; }
    /** Why reading stopped early; empty when the records simply ended. */
    virtual QString error() const { return {}; }
};

/**
 * The text a data cell prints for value: with a mask and a numeric field the
 * number formatted with it (an exact decimal, or an integer beyond 2^53, from
 * its digits), otherwise the field's display text (a memo its text, a graphic
 * a marker, an exact decimal its own digits).
 */
QString cellText(FieldType type, const QVariant &value, const NumberMask &mask, const QLocale &locale);

/** Receives each page as soon as it is complete. */
using PageSink = std::function<void(Page)>;

struct Result
{
    bool complete = false; // false when stopped early or failed
    QString error;
    int pages = 0;
    qint64 records = 0;
};

/**
 * Produces the pages of plan from records (none: the detail band prints once)
 * into sink, checking for a stop request between records. Band and print events run on the
 * calling thread; an exception from one ends the production with its message.
 */
Result produce(Plan &plan, RecordSource *records, const PageSink &sink, std::stop_token stop);

} // namespace producer

} // namespace Tabulon
