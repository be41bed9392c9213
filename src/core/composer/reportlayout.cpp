/*
 * Describes a composed report as a JSON tree, reading it without changing it. reportLayoutJson()
 * writes the page, then walks the bands and their elements in stored order, and elementJson()
 * turns each element into one object whose keys depend on its kind. The helpers before it map
 * enumerators to fixed words. QJsonObject orders its keys itself, so the order of inserts does not
 * matter, while the order of bands and elements in the arrays does.
 */
#include "reportlayout.h"

#include <tabulon/band.h>
#include <tabulon/report.h>
#include <tabulon/reportelement.h>

#include <QJsonArray>

namespace Tabulon {

namespace {

QString bandTypeName(BandType type)
{
    // There is no default branch, so a compiler can warn when an enumerator is added without a
    // word here; a value outside the cases ends in an empty string. The other name helpers work
    // alike. The words are spelled out apart from the enumerators, so renaming an enumerator
    // leaves the JSON as it was.
    switch (type) {
    case BandType::Title: return QStringLiteral("title");
    case BandType::PageHeader: return QStringLiteral("pageHeader");
    case BandType::ColumnHeader: return QStringLiteral("columnHeader");
    case BandType::Detail: return QStringLiteral("detail");
    case BandType::Summary: return QStringLiteral("summary");
    case BandType::PageFooter: return QStringLiteral("pageFooter");
    case BandType::GroupHeader: return QStringLiteral("groupHeader");
    case BandType::GroupFooter: return QStringLiteral("groupFooter");
    }
    return QString();
}

QString kindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Label: return QStringLiteral("label");
    case ElementKind::DBText: return QStringLiteral("dataText");
    case ElementKind::Expr: return QStringLiteral("expression");
    case ElementKind::SysData: return QStringLiteral("systemData");
    case ElementKind::Shape: return QStringLiteral("shape");
    }
    return QString();
}

QString alignmentName(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left: return QStringLiteral("left");
    case TextAlignment::Right: return QStringLiteral("right");
    case TextAlignment::Center: return QStringLiteral("center");
    }
    return QString();
}

QString shapeName(ShapeKind shape)
{
    switch (shape) {
    case ShapeKind::Rectangle: return QStringLiteral("rectangle");
    case ShapeKind::VertLine: return QStringLiteral("verticalLine");
    case ShapeKind::HorzLine: return QStringLiteral("horizontalLine");
    }
    return QString();
}

QString sysDataName(SysDataKind kind)
{
    switch (kind) {
    case SysDataKind::DetailNo: return QStringLiteral("detailNumber");
    case SysDataKind::PageNumber: return QStringLiteral("pageNumber");
    case SysDataKind::ReportTitle: return QStringLiteral("reportTitle");
    }
    return QString();
}

QJsonObject elementJson(const Band &band, const ReportElement &e)
{
    // These keys are common to all kinds. The band's name is repeated in each element, which lets
    // an element be placed without its parent object.
    QJsonObject o{
        {QStringLiteral("band"), band.objectName()},
        {QStringLiteral("kind"), kindName(e.kind())},
        {QStringLiteral("name"), e.name()},
        {QStringLiteral("left"), e.left()},
        {QStringLiteral("top"), e.top()},
        {QStringLiteral("width"), e.width()},
        {QStringLiteral("height"), e.height()},
    };
    // A shape ends here with its shape kind alone: the text keys below, from caption to autoSize,
    // are absent from its object rather than empty.
    if (e.kind() == ElementKind::Shape) {
        o.insert(QStringLiteral("shape"), shapeName(e.shape()));
        return o;
    }
    const QFont font = e.font();
    o.insert(QStringLiteral("caption"), e.caption());
    // The key is present for all the text kinds but filled just for Expr, so a label gives ""
    // here, whereas dataField and systemData below are left out for kinds that do not use them.
    o.insert(QStringLiteral("expression"), e.kind() == ElementKind::Expr ? e.expression() : QString());
    o.insert(QStringLiteral("mask"), e.mask());
    // QFont::pointSize() is -1 for a font whose size was set in pixels, and points is then -1 as
    // well.
    o.insert(QStringLiteral("font"), QJsonObject{
                                         {QStringLiteral("family"), font.family()},
                                         {QStringLiteral("points"), font.pointSize()},
                                         {QStringLiteral("bold"), font.bold()},
                                         {QStringLiteral("underline"), font.underline()},
                                     });
    o.insert(QStringLiteral("alignment"), alignmentName(e.alignment()));
    o.insert(QStringLiteral("alignToBand"), e.alignToBand());
    o.insert(QStringLiteral("autoSize"), e.autoSize());
    if (e.kind() == ElementKind::DBText)
        o.insert(QStringLiteral("dataField"), e.dataField());
    if (e.kind() == ElementKind::SysData)
        o.insert(QStringLiteral("systemData"), sysDataName(e.sysData()));
    return o;
}

} // namespace

QJsonObject reportLayoutJson(const Report &report)
{
    const ReportPage &page = report.page();
    QJsonObject pageJson{
        {QStringLiteral("width"), page.width()},
        {QStringLiteral("length"), page.length()},
        {QStringLiteral("orientation"),
         page.orientation() == Orientation::Portrait ? QStringLiteral("portrait") : QStringLiteral("landscape")},
        {QStringLiteral("leftMargin"), page.leftMargin()},
        {QStringLiteral("rightMargin"), page.rightMargin()},
        {QStringLiteral("topMargin"), page.topMargin()},
        {QStringLiteral("bottomMargin"), page.bottomMargin()},
        {QStringLiteral("bandWidth"), report.bandWidth()},
    };
    QJsonArray bands;
    for (const Band *band : report.bands()) {
        QJsonArray elements;
        for (int i = 0; i < band->elementCount(); ++i)
            elements.append(elementJson(*band, *band->element(i)));
        // The array is copied into the band's object here, so it has to be complete by this point.
        // A band without elements gives an empty array, not a missing key.
        QJsonObject bandJson{
            {QStringLiteral("name"), band->objectName()},
            {QStringLiteral("type"), bandTypeName(band->bandType())},
            {QStringLiteral("height"), band->height()},
            {QStringLiteral("elements"), elements},
        };
        // These three keys appear on group headers only; a reader must expect them to be missing
        // on other band types, group footers included.
        if (band->bandType() == BandType::GroupHeader) {
            bandJson.insert(QStringLiteral("groupExpression"), band->groupExpression());
            bandJson.insert(QStringLiteral("startNewPage"), band->startNewPage());
            bandJson.insert(QStringLiteral("keepWithNext"), band->keepWithNext());
        }
        bands.append(bandJson);
    }
    return QJsonObject{
        {QStringLiteral("title"), report.reportTitle()},
        {QStringLiteral("page"), pageJson},
        {QStringLiteral("bands"), bands},
    };
}

} // namespace Tabulon
