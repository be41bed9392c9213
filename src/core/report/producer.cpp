#include "producer.h"

#include "textshaper.h"
#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <climits>
#include <cmath>

namespace Tabulon {

namespace producer {

namespace {

QString withName(const QString &name, const QString &message)
{
    return name.isEmpty() ? message : QStringLiteral("%1: %2").arg(name, message);
}

int bandIndex(BandType type)
{
    return int(type);
}

} // namespace

namespace {

/** Whether a 64-bit integer is one a double holds exactly (up to 2^53). */
bool fitsDouble(const QVariant &integer)
{
    constexpr qint64 limit = qint64(1) << 53;
    if (integer.typeId() == QMetaType::ULongLong)
        return integer.toULongLong() <= quint64(limit);
    const qint64 v = integer.toLongLong();
    return v >= -limit && v <= limit;
}

} // namespace

QString cellText(FieldType type, const QVariant &value, const NumberMask &mask, const QLocale &locale)
{
    if (!mask.isEmpty() && isNumericFieldType(type) && !value.isNull()) {
        // Exact decimals, and integers a double does not hold, from their digits.
        const bool integer = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
        if (type == FieldType::Bcd || (integer && !fitsDouble(value))) {
            const Decimal exact = Decimal::fromValue(value);
            if (exact.isValid())
                return mask.format(exact, locale);
        } else {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (ok && std::isfinite(d)) // an infinite value is no number: shown as stored
                return mask.format(d, locale);
        }
    }
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown: return value.isNull() ? QString() : value.toString();
    default: return fieldDisplayText(type, value);
    }
}

std::unique_ptr<Plan> makePlan(const Report &report)
{
    auto plan = std::make_unique<Plan>();
    const ReportPage &page = report.page();
    plan->paper = page.paperPixels();
    plan->printable = page.printableRect();
    plan->bandWidth = report.bandWidth();
    plan->firstPageHeader = report.firstPageHeader();
    plan->lastPageFooter = report.lastPageFooter();
    plan->compression = report.compression();
    plan->printIfEmpty = report.printIfEmpty();
    plan->title = report.reportTitle();
    plan->locale = QLocale();
    plan->fonts = std::make_shared<FontTable>();

    DataSet *ds = report.dataSet();
    if (ds) {
        if (!ds->active())
            throw Error(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(ds->objectName()));
        plan->snapshot = ds->snapshot();
        plan->hasDataSet = plan->snapshot.isValid();
    }

    // Fields are read only when an element uses them; their record index is
    // their place in readFields.
    Plan *p = plan.get();
    auto lookup = [p](const QString &name) -> int {
        if (!p->hasDataSet)
            return -1;
        int i = p->snapshot.indexOf(name);
        if (i < 0) {
            for (int k = 0; k < p->snapshot.fieldNames.size(); ++k)
                if (p->snapshot.fieldNames.at(k).compare(name, Qt::CaseInsensitive) == 0) {
                    i = k;
                    break;
                }
        }
        if (i < 0)
            return -1;
        const QString &stored = p->snapshot.fieldNames.at(i);
        int at = int(p->readFields.indexOf(stored));
        if (at < 0) {
            at = int(p->readFields.size());
            p->readFields.append(stored);
            p->readTypes.push_back(p->snapshot.fieldTypes.at(size_t(i)));
        }
        return at;
    };

    for (const QString &name : report.environmentNames()) {
        plan->variables.append(name.toUpper());
        plan->variableValues.push_back(report.environmentValue(name));
    }

    int groupHeaders = 0, groupFooters = 0;
    for (Band *band : report.bands()) {
        BandPlan *target = nullptr;
        if (band->bandType() == BandType::GroupHeader || band->bandType() == BandType::GroupFooter) {
            // The n-th header and the n-th footer are one level of groups.
            const bool header = band->bandType() == BandType::GroupHeader;
            const size_t level = size_t(header ? groupHeaders++ : groupFooters++);
            if (plan->groups.size() <= level)
                plan->groups.resize(level + 1);
            GroupPlan &group = plan->groups[level];
            target = header ? &group.header : &group.footer;
            if (header) {
                group.startNewPage = band->startNewPage();
                group.keepWithNext = band->keepWithNext();
                if (!band->groupExpression().trimmed().isEmpty()) {
                    try {
                        group.expression = Expression::compile(band->groupExpression(), lookup, plan->variables);
                    } catch (const Error &err) {
                        throw Error(withName(band->objectName(), err.message()));
                    }
                }
            }
        } else {
            target = &plan->bands[size_t(bandIndex(band->bandType()))];
            if (target->present)
                continue; // one band of each type prints; further ones are left out
        }
        BandPlan &bp = *target;
        bp.present = true;
        bp.type = band->bandType();
        bp.height = band->height();
        bp.source = band;
        bp.beforePrint = band->beforePrintHandler();
        for (int i = 0; i < band->elementCount(); ++i) {
            ReportElement *e = band->element(i);
            ElementPlan ep;
            ep.kind = e->kind();
            ep.name = e->name();
            ep.left = e->left();
            ep.top = e->top();
            ep.width = e->width();
            ep.height = e->height();
            ep.source = e;
            ep.shape = e->shape();
            if (ep.kind != ElementKind::Shape) {
                ep.font = textshaper::ownFont(e->font()); // the producing thread's own
                ep.fontIndex = plan->fonts->add(ep.font);
                ep.alignment = e->alignment();
                ep.alignToBand = e->alignToBand();
                ep.autoSize = e->autoSize();
                ep.autoStretch = e->autoStretch();
                ep.wordWrap = e->wordWrap();
                ep.caption = e->caption();
                ep.onPrint = e->printHandler();
                ep.mask = NumberMask(e->mask());
                ep.resetAfterPrint = e->resetAfterPrint();
                ep.sysData = e->sysData();
            }
            if (ep.kind == ElementKind::DBText) {
                if (e->dataSet() && e->dataSet() != ds)
                    throw Error(withName(ep.name, QStringLiteral("its data set is not the report's")));
                // A field may be named by the empty name; an element without a field has a null one.
                const bool hasField = !e->dataField().isEmpty()
                                      || (!e->dataField().isNull() && plan->snapshot.indexOf(QString()) >= 0);
                if (plan->hasDataSet && hasField) {
                    ep.column = lookup(e->dataField());
                    if (ep.column < 0)
                        throw Error(withName(ep.name, QStringLiteral("Field '%1' not found").arg(e->dataField())));
                    ep.fieldType = plan->readTypes.at(size_t(ep.column));
                    if (bp.type == BandType::Detail) {
                        ep.cell = int(plan->detailCells.size());
                        plan->detailCells.push_back(CellFormat{ep.column, ep.fieldType, ep.mask});
                    }
                }
            } else if (ep.kind == ElementKind::Expr) {
                try {
                    ep.expression = Expression::compile(e->expression(), lookup, plan->variables);
                } catch (const Error &err) {
                    throw Error(withName(ep.name, err.message()));
                }
                plan->expressions.push_back(ep.expression);
            }
            bp.stretches = bp.stretches || (ep.kind != ElementKind::Shape && ep.autoStretch && ep.wordWrap);
            bp.elements.push_back(std::move(ep));
        }
        // Shapes that overlap no text may be drawn before the band's texts, all
        // together as one stamp; the others keep their place among the texts.
        for (ElementPlan &shape : bp.elements) {
            if (shape.kind != ElementKind::Shape)
                continue;
            const QRect box = QRect(shape.left, shape.top, shape.width, shape.height).adjusted(-1, -1, 1, 1);
            bool overlaps = false;
            for (const ElementPlan &text : bp.elements) {
                if (text.kind == ElementKind::Shape)
                    continue;
                QRect t(text.left, text.top, text.width, text.autoStretch ? 1 << 14 : text.height);
                if (text.autoSize || text.alignToBand)
                    t = QRect(-(1 << 14), text.top, 1 << 15, t.height());
                if (t.intersects(box)) {
                    overlaps = true;
                    break;
                }
            }
            shape.inStamp = !overlaps;
            bp.hasStamp = bp.hasStamp || shape.inStamp;
        }
    }
    return plan;
}

namespace {

class Production
{
public:
    Production(Plan &plan, RecordSource *records, const PageSink &sink, std::stop_token stop)
        : m_plan(plan),
          m_records(records),
          m_sink(sink),
          m_stop(stop),
          m_builder(plan.paper, plan.fonts)
    {
        m_record.resize(size_t(plan.readFields.size()));
        m_next.resize(m_record.size());
        const auto makeStamp = [this](BandPlan &b) {
            if (!b.hasStamp)
                return;
            m_builder.beginStamp();
            for (const ElementPlan &e : b.elements)
                if (e.kind == ElementKind::Shape && e.inStamp)
                    addShape(e, 0);
            b.stamp = m_builder.endStamp();
        };
        for (BandPlan &b : m_plan.bands)
            makeStamp(b);
        for (GroupPlan &g : m_plan.groups) {
            makeStamp(g.header);
            makeStamp(g.footer);
        }
        const BandPlan &footer = band(BandType::PageFooter);
        m_footerTop = plan.printable.top() + plan.printable.height() - (footer.present ? footer.height : 0);
        m_variables = [this](int index) -> QVariant {
            const QString &name = m_plan.variables.at(index);
            if (name == QLatin1String("PAGENUMBER"))
                return double(m_page);
            if (name == QLatin1String("COLUMNNUMBER"))
                return 1.0;
            return m_plan.variableValues.at(size_t(index));
        };
    }

    int pages() const { return m_pages; }

    Result run()
    {
        Result result;
        setPageNumber(0);
        for (auto &e : m_plan.expressions)
            e->reset();
        bool have = m_records ? m_records->next() : true;
        if (!have && !m_plan.printIfEmpty) {
            result.complete = m_records->error().isEmpty();
            result.error = m_records->error();
            return result;
        }
        startPage();
        const bool grouped = !m_plan.groups.empty();
        while (have) {
            if (m_stop.stop_requested())
                return stopped();
            if (m_records) {
                // Grouped, the record before stays at hand for the footers of the groups it ends.
                m_records->read(grouped ? m_next : m_record);
                m_cells = m_records->cells();
            }
            if (grouped)
                changeGroups();
            printDetail();
            ++m_recordCount;
            have = m_records ? m_records->next() : false;
        }
        m_cells = nullptr; // the source's cells go with its last record
        if (m_stop.stop_requested())
            return stopped(); // the records may have ended because of the stop
        if (m_records && !m_records->error().isEmpty())
            throw Error(m_records->error());
        if (m_inGroups)
            closeGroups(0);
        BandPlan &summary = band(BandType::Summary);
        if (summary.present && beforePrint(summary)) {
            if (m_y + summary.height > m_footerTop && m_y > m_contentTop) {
                finishPage(false);
                startPage();
            }
            placeBand(summary);
        }
        finishPage(true);
        result.complete = true;
        result.pages = m_pages;
        result.records = m_recordCount;
        return result;
    }

private:
    Result stopped() const
    {
        Result r;
        r.pages = m_pages;
        r.records = m_recordCount;
        return r;
    }

    BandPlan &band(BandType type) { return m_plan.bands[size_t(int(type))]; }

    static bool sameValue(const QVariant &a, const QVariant &b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return a == b;
    }

    /**
     * Before the record in m_next prints: the groups it does not belong to
     * end (their footers, innermost first, with the record before), and its
     * own groups begin (their headers, outermost first, with it).
     */
    void changeGroups()
    {
        const size_t levels = m_plan.groups.size();
        m_values.resize(levels);
        for (size_t i = 0; i < levels; ++i) {
            const auto &expression = m_plan.groups[i].expression;
            m_values[i] = expression ? expression->evaluate(m_next, m_variables) : QVariant();
        }
        size_t from = 0;
        if (m_inGroups) {
            from = levels;
            for (size_t i = 0; i < levels; ++i)
                if (!sameValue(m_values[i], m_groupValues[i])) {
                    from = i;
                    break;
                }
            if (from < levels)
                closeGroups(from);
        }
        std::swap(m_record, m_next);
        std::swap(m_values, m_groupValues);
        if (from < levels)
            openGroups(from);
        m_inGroups = true;
    }

    /** The footers of the groups from level on, innermost first; a footer goes whole onto the next page when it does not fit. */
    void closeGroups(size_t level)
    {
        for (size_t i = m_plan.groups.size(); i-- > level;) {
            BandPlan &footer = m_plan.groups[i].footer;
            if (!footer.present || !beforePrint(footer))
                continue;
            if (m_y + footer.height > m_footerTop && m_y > m_contentTop) {
                finishPage(false);
                startPage();
            }
            placeBand(footer);
        }
    }

    /**
     * The headers of the groups from level on, outermost first: on a new page
     * when one of them asks for it, and kept with the group's first record
     * when one of them asks for that.
     */
    void openGroups(size_t level)
    {
        bool newPage = false, keep = false;
        int need = 0;
        for (size_t i = level; i < m_plan.groups.size(); ++i) {
            const GroupPlan &g = m_plan.groups[i];
            newPage = newPage || g.startNewPage;
            keep = keep || g.keepWithNext;
            if (g.header.present)
                need += g.header.height;
        }
        const BandPlan &detail = band(BandType::Detail);
        if (keep && detail.present)
            need += detail.height;
        if (m_y > m_contentTop && (newPage || (keep && m_y + need > m_footerTop))) {
            finishPage(false);
            startPage();
        }
        for (size_t i = level; i < m_plan.groups.size(); ++i) {
            BandPlan &header = m_plan.groups[i].header;
            if (header.present && beforePrint(header))
                placeBand(header);
        }
    }

    void setPageNumber(int n)
    {
        m_page = n;
        if (m_plan.pageNumber)
            m_plan.pageNumber->store(n, std::memory_order_release);
    }

    bool beforePrint(BandPlan &b)
    {
        bool print = true;
        if (b.beforePrint)
            b.beforePrint(b.source, print);
        return print;
    }

    /**
     * Begins a page: the page header and the column header where their events
     * let them print, and on page 1 the title between them. A title taller than
     * the room on the page continues on the next pages (placeBand), which then
     * begin as every page does; this page's own start is then complete.
     */
    void startPage()
    {
        setPageNumber(m_page + 1);
        m_y = m_plan.printable.top();
        if (m_page > 1 || m_plan.firstPageHeader)
            printAtTop(band(BandType::PageHeader));
        if (m_page == 1) {
            BandPlan &title = band(BandType::Title);
            if (title.present && beforePrint(title)) {
                placeBand(title);
                if (m_page != 1)
                    return;
            }
        }
        printAtTop(band(BandType::ColumnHeader));
        m_contentTop = m_y;
    }

    /** A band that repeats at the top of every page: never split, since it would repeat on the next page too. */
    void printAtTop(BandPlan &b)
    {
        if (!b.present || !beforePrint(b))
            return;
        m_y += emitBand(b, m_y);
    }

    void finishPage(bool last)
    {
        BandPlan &footer = band(BandType::PageFooter);
        if (footer.present && (!last || m_plan.lastPageFooter) && beforePrint(footer))
            emitBand(footer, m_footerTop);
        m_sink(m_builder.take(m_plan.compression && m_plan.compressHere));
        ++m_pages;
    }

    void printDetail()
    {
        BandPlan &detail = band(BandType::Detail);
        if (!detail.present) {
            for (auto &e : m_plan.expressions)
                e->accumulate(m_record);
            ++m_detailNo;
            return;
        }
        if (!beforePrint(detail))
            return;
        // A band taller than an empty page still goes on it, so production always advances.
        if (m_y + detail.height > m_footerTop && m_y > m_contentTop) {
            finishPage(false);
            startPage();
        }
        ++m_detailNo;
        for (auto &e : m_plan.expressions)
            e->accumulate(m_record);
        placeBand(detail);
    }

    /**
     * Prints a band that flows with the content (title, detail, summary) at
     * m_y and moves m_y below it. A band that does not fit in the room left
     * above the page footer is cut into pieces, each continuing at the top of
     * the next page's content: a cut never runs through an element that
     * could go whole on the next page, so each element prints once and
     * nothing prints over the footer. Only an element taller than a page's
     * whole room is itself cut (a text keeps the lines that fit).
     */
    void placeBand(BandPlan &b)
    {
        if (!b.stretches && m_y + b.height <= m_footerTop) {
            m_y += emitBand(b, m_y);
            return;
        }
        const int height = prepareBand(b);
        if (m_y + height <= m_footerTop) {
            emitPrepared(b, m_y);
            m_y += height;
            return;
        }
        int start = 0; // band coordinate at the top of this page's piece
        while (true) {
            const int room = m_footerTop - m_y;
            if (room <= 0)
                throw Error(QStringLiteral("The page header, column header and page footer leave no room "
                                           "on the page for the rest of the report."));
            if (start + room >= height) {
                emitPiece(start, INT_MAX, m_y);
                m_y += height - start;
                return;
            }
            // Cut above every element that crosses the page's end and could go
            // whole on the next page; moving the cut up may bring others across.
            int cut = start + room;
            for (bool moved = true; moved;) {
                moved = false;
                for (const Prepared &item : m_prepared) {
                    if (item.top > start && item.top < cut && item.bottom > cut) {
                        cut = item.top;
                        moved = true;
                    }
                }
            }
            emitPiece(start, cut, m_y);
            start = cut;
            finishPage(false);
            startPage();
        }
    }

    /** One element of a band about to print, in band coordinates. */
    struct Prepared
    {
        const ElementPlan *element = nullptr;
        QString text;
        int left = 0;
        int width = 0;
        int top = 0;
        int boxHeight = 0;
        int bottom = 0; // lowest pixel it may draw on
        PageBuilder::Fit fit = PageBuilder::Fit::Clip;
    };

    /**
     * The band's texts as they print now (print events run here, once),
     * placed and measured; returns the band's height with its stretched texts.
     */
    int prepareBand(BandPlan &b)
    {
        m_prepared.clear();
        int height = b.height;
        for (ElementPlan &e : b.elements) {
            Prepared item;
            item.element = &e;
            item.left = e.left;
            item.width = e.width;
            item.top = e.top;
            item.boxHeight = e.height;
            if (e.kind != ElementKind::Shape) {
                bool number = false;
                item.text = textOf(e, &number);
                bool replaced = false;
                if (e.onPrint) {
                    const QString printed = item.text;
                    e.onPrint(e.source, item.text);
                    replaced = item.text != printed;
                }
                item.fit = fitOf(e, item.text, number, replaced);
                if (e.kind == ElementKind::Expr && e.resetAfterPrint && e.expression)
                    e.expression->reset();
                placeText(e, item.text, item.left, item.width, item.boxHeight);
                if (e.autoStretch && e.wordWrap && !item.text.isEmpty())
                    height = std::max(height, e.top + item.boxHeight);
                // The first line prints even when the box is lower than the line.
                const double line = textshaper::metrics(e.font).lineHeight();
                item.bottom = e.top + std::max(item.boxHeight, int(std::ceil(line)));
            } else {
                item.bottom = e.top + e.height;
            }
            m_prepared.push_back(std::move(item));
        }
        return height;
    }

    /** The prepared band whole, with its top at y, drawn as emitBand() draws it. */
    void emitPrepared(const BandPlan &b, int y)
    {
        if (b.hasStamp)
            m_builder.addStamp(b.stamp, QPoint(0, y));
        for (const Prepared &item : m_prepared) {
            const ElementPlan &e = *item.element;
            if (e.kind == ElementKind::Shape) {
                if (!e.inStamp)
                    addShape(e, y);
            } else if (!item.text.isEmpty()) {
                addPreparedText(item, y, item.boxHeight);
            }
        }
    }

    /**
     * The piece [from, to) of the prepared band with from at y: the elements
     * that begin in it, and the parts of shapes that run through it. A text
     * begun in an earlier piece is not printed again.
     */
    void emitPiece(int from, int to, int y)
    {
        const int dy = y - from;
        for (const Prepared &item : m_prepared) {
            const ElementPlan &e = *item.element;
            if (e.kind == ElementKind::Shape) {
                const int top = std::max(item.top, from);
                const int bottom = std::min(item.bottom, to);
                if (e.shape == ShapeKind::HorzLine) {
                    // A horizontal line prints on the piece that holds its middle.
                    const double middle = item.top + e.height / 2.0;
                    if (middle >= from && middle < to)
                        addShape(e, QRect(e.left, item.top + dy, e.width, e.height));
                } else if (bottom > top || (item.top >= from && item.top < to)) {
                    addShape(e, QRect(e.left, top + dy, e.width, std::max(bottom - top, 0)));
                }
                continue;
            }
            if (item.text.isEmpty() || item.top < from || item.top >= to)
                continue;
            addPreparedText(item, dy, int(std::min<qint64>(item.boxHeight, qint64(to) - item.top)));
        }
    }

    QString textOf(ElementPlan &e, bool *number = nullptr)
    {
        switch (e.kind) {
        case ElementKind::Label: return e.caption;
        case ElementKind::DBText: {
            if (e.column < 0)
                return QString();
            if (m_cells && e.cell >= 0)
                return m_cells[e.cell];
            return cellText(e.fieldType, m_record[size_t(e.column)], e.mask, m_plan.locale);
        }
        case ElementKind::Expr: {
            if (!e.expression || e.expression->isEmpty())
                return QString();
            const QVariant v = e.expression->evaluate(m_record, m_variables);
            if (v.isNull() || !v.isValid())
                return QString();
            if (v.typeId() == QMetaType::Double) {
                if (number)
                    *number = true;
                return e.mask.format(v.toDouble(), m_plan.locale);
            }
            if (v.typeId() == QMetaType::LongLong || v.typeId() == qMetaTypeId<Decimal>()) {
                // An exact total: formatted from its digits, never through a double.
                if (number)
                    *number = true;
                return e.mask.format(Decimal::fromValue(v), m_plan.locale);
            }
            return v.toString();
        }
        case ElementKind::SysData:
            switch (e.sysData) {
            case SysDataKind::DetailNo: return QString::number(m_detailNo);
            case SysDataKind::PageNumber: return QString::number(m_page);
            case SysDataKind::ReportTitle: return m_plan.title;
            }
            return QString();
        case ElementKind::Shape: break;
        }
        return QString();
    }

    /**
     * How a text that does not fit its box is drawn: a number is never drawn in
     * part, a caption shrinks before it is cut, a data text keeps its first line.
     */
    static PageBuilder::Fit fitOf(const ElementPlan &e, const QString &text, bool number, bool replaced)
    {
        if (replaced && e.kind != ElementKind::Label)
            return PageBuilder::Fit::Clip; // a print event's own text is no longer the element's value
        switch (e.kind) {
        case ElementKind::Label: return PageBuilder::Fit::Shrink;
        case ElementKind::DBText:
            // A number, date or time is never cut; a value stored against its
            // column's type prints as it is.
            return showsWholeOrNot(e.fieldType, text) ? PageBuilder::Fit::Number : PageBuilder::Fit::Clip;
        case ElementKind::Expr: return number ? PageBuilder::Fit::Number : PageBuilder::Fit::Clip;
        case ElementKind::SysData:
            return e.sysData == SysDataKind::ReportTitle ? PageBuilder::Fit::Shrink : PageBuilder::Fit::Number;
        case ElementKind::Shape: break;
        }
        return PageBuilder::Fit::Clip;
    }

    static int alignmentFlags(TextAlignment a)
    {
        switch (a) {
        case TextAlignment::Right: return Qt::AlignRight | Qt::AlignTop;
        case TextAlignment::Center: return Qt::AlignHCenter | Qt::AlignTop;
        default: return Qt::AlignLeft | Qt::AlignTop;
        }
    }

    void addShape(const ElementPlan &e, int y) { addShape(e, QRect(e.left, y + e.top, e.width, e.height)); }

    /** The shape drawn in place: box's left is band pixels, its top page pixels. */
    void addShape(const ElementPlan &e, QRect box)
    {
        box.translate(m_plan.printable.left(), 0);
        switch (e.shape) {
        case ShapeKind::Rectangle: m_builder.addRect(box, m_pen, Qt::white); break;
        case ShapeKind::VertLine: {
            const double x = box.left() + box.width() / 2.0;
            m_builder.addLine(QLineF(x, box.top(), x, box.top() + box.height()), m_pen);
            break;
        }
        case ShapeKind::HorzLine: {
            const double ly = box.top() + box.height() / 2.0;
            m_builder.addLine(QLineF(box.left(), ly, box.left() + box.width(), ly), m_pen);
            break;
        }
        }
    }

    /**
     * Where a text prints in its band: an auto-sized element as wide as the
     * text (placed again when aligned to the band), a stretching one as high
     * as its lines.
     */
    void placeText(const ElementPlan &e, const QString &text, int &left, int &width, int &boxHeight)
    {
        if (e.autoSize) {
            width = int(std::ceil(textshaper::textWidth(e.font, text) - 0.01));
            if (e.alignToBand) {
                if (e.alignment == TextAlignment::Right)
                    left = m_plan.bandWidth - width;
                else if (e.alignment == TextAlignment::Center)
                    left = (m_plan.bandWidth - width) / 2;
                else
                    left = 0;
            }
        }
        if (e.autoStretch && e.wordWrap && !text.isEmpty()) {
            m_lines.clear();
            const auto &fm = textshaper::metrics(e.font);
            if (fm.isSimple(text)) {
                textshaper::layoutSimple(fm, text, QRectF(0, 0, width, 1e6), textshaper::HAlign::Left, true, m_lines);
                boxHeight = std::max(boxHeight, int(std::ceil(m_lines.size() * fm.lineHeight())));
            }
        }
    }

    /** A prepared text with its band's top at bandY, in a box boxHeight high. */
    void addPreparedText(const Prepared &item, int bandY, int boxHeight)
    {
        const ElementPlan &e = *item.element;
        m_builder.addText(QRect(m_plan.printable.left() + item.left, bandY + item.top, item.width, boxHeight),
                          item.text, e.fontIndex, alignmentFlags(e.alignment), e.wordWrap, m_black, item.fit);
    }

    /** Draws the band's elements with its top at y; returns the height it took. */
    int emitBand(BandPlan &b, int y)
    {
        const int x0 = m_plan.printable.left();
        int height = b.height;
        if (b.hasStamp)
            m_builder.addStamp(b.stamp, QPoint(0, y));
        for (ElementPlan &e : b.elements) {
            if (e.kind == ElementKind::Shape) {
                if (!e.inStamp)
                    addShape(e, y);
                continue;
            }
            bool number = false;
            QString text = textOf(e, &number);
            bool replaced = false;
            if (e.onPrint) {
                const QString printed = text;
                e.onPrint(e.source, text);
                replaced = text != printed;
            }
            if (e.kind == ElementKind::Expr && e.resetAfterPrint && e.expression)
                e.expression->reset();
            int left = e.left;
            int width = e.width;
            int boxHeight = e.height;
            placeText(e, text, left, width, boxHeight);
            if (e.autoStretch && e.wordWrap && !text.isEmpty())
                height = std::max(height, e.top + boxHeight);
            if (text.isEmpty())
                continue;
            m_builder.addText(QRect(x0 + left, y + e.top, width, boxHeight), text, e.fontIndex,
                              alignmentFlags(e.alignment), e.wordWrap, m_black, fitOf(e, text, number, replaced));
        }
        return height;
    }

    Plan &m_plan;
    RecordSource *m_records;
    const PageSink &m_sink;
    std::stop_token m_stop;
    PageBuilder m_builder;
    Expression::Record m_record;
    Expression::Record m_next;           // grouped: the record just read, before its groups are settled
    std::vector<QVariant> m_groupValues; // the groups' values of m_record
    std::vector<QVariant> m_values;      // the groups' values of m_next
    bool m_inGroups = false;             // a record has opened the groups
    const QString *m_cells = nullptr;
    Expression::VariableValue m_variables;
    std::vector<textshaper::SimpleLine> m_lines;
    std::vector<Prepared> m_prepared;
    QPen m_pen{Qt::black, 1};
    const QColor m_black{Qt::black}; // made once, not for every text
    int m_page = 0;
    int m_pages = 0;
    qint64 m_detailNo = 0;
    qint64 m_recordCount = 0;
    int m_y = 0;
    int m_contentTop = 0;
    int m_footerTop = 0;
};

} // namespace

Result produce(Plan &plan, RecordSource *records, const PageSink &sink, std::stop_token stop)
{
    Production production(plan, records, sink, std::move(stop));
    try {
        return production.run();
    } catch (const Error &e) {
        Result r;
        r.error = e.message();
        r.pages = production.pages();
        return r;
    } catch (const std::exception &e) {
        Result r;
        r.error = QString::fromUtf8(e.what());
        return r;
    } catch (...) {
        Result r;
        r.error = QStringLiteral("Unknown error while producing the report");
        return r;
    }
}

} // namespace producer

} // namespace Tabulon
