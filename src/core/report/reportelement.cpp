/*
 * Stores the attributes of one printable element and keeps its box consistent as they change. A
 * new caption, font or auto-size setting first refits the width and then the position, while a new
 * left, width or alignment only recomputes the position; the remaining setters just store their
 * value. Naming is the one operation that can fail: it searches the object tree around the report
 * for a clash and keeps the band's index of names in step.
 */
#include <tabulon/reportelement.h>

#include "textshaper.h"
#include <tabulon/band.h>
#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <cmath>

namespace Tabulon {

struct ReportElement::Private
{
    ElementKind m_kind = ElementKind::Label;
    Band *m_band = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_width = 65;
    int m_height = 17;
    QString m_caption;
    QFont m_font;
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_alignToBand = false;
    bool m_autoSize = false;
    bool m_autoStretch = false;
    bool m_wordWrap = false;
    DataSet *m_dataSet = nullptr;
    QString m_dataField;
    QString m_mask;
    QString m_expression;
    bool m_resetAfterPrint = false;
    SysDataKind m_sysData = SysDataKind::DetailNo;
    ShapeKind m_shape = ShapeKind::Rectangle;
    PrintHandler m_print;
};

// A text element needs a band here, as it takes the band's font once, at this moment. Auto-size is
// switched on without fitting, so the box stays 65 wide until a caption, font or auto-size setting
// is given.
ReportElement::ReportElement(ElementKind kind, Band *band)
    : QObject(band),
      d(std::make_unique<Private>())
{
    d->m_kind = kind;
    d->m_band = band;
    if (kind == ElementKind::Shape) {
        d->m_width = 65;
        d->m_height = 65;
    } else {
        d->m_autoSize = true;
        d->m_wordWrap = true;
        d->m_font = band->font();
    }
}

ReportElement::~ReportElement() = default;

Report *ReportElement::report() const
{
    return d->m_band ? d->m_band->report() : nullptr;
}

ElementKind ReportElement::kind() const
{
    return d->m_kind;
}

void ReportElement::setPrintHandler(PrintHandler handler)
{
    d->m_print = std::move(handler);
}

ReportElement::PrintHandler ReportElement::printHandler() const
{
    return d->m_print;
}

Band *ReportElement::band() const
{
    return d->m_band;
}

QString ReportElement::name() const
{
    return objectName();
}

int ReportElement::left() const
{
    return d->m_left;
}

int ReportElement::top() const
{
    return d->m_top;
}

int ReportElement::width() const
{
    return d->m_width;
}

int ReportElement::height() const
{
    return d->m_height;
}

// Aligning to the band is horizontal only, so neither the top nor the height needs a realign.
void ReportElement::setTop(int top)
{
    d->m_top = top;
}

void ReportElement::setHeight(int height)
{
    d->m_height = height;
}

QString ReportElement::caption() const
{
    return d->m_caption;
}

QFont ReportElement::font() const
{
    return d->m_font;
}

TextAlignment ReportElement::alignment() const
{
    return d->m_alignment;
}

bool ReportElement::alignToBand() const
{
    return d->m_alignToBand;
}

bool ReportElement::autoSize() const
{
    return d->m_autoSize;
}

bool ReportElement::autoStretch() const
{
    return d->m_autoStretch;
}

void ReportElement::setAutoStretch(bool on)
{
    d->m_autoStretch = on;
}

bool ReportElement::wordWrap() const
{
    return d->m_wordWrap;
}

void ReportElement::setWordWrap(bool on)
{
    d->m_wordWrap = on;
}

DataSet *ReportElement::dataSet() const
{
    return d->m_dataSet;
}

void ReportElement::setDataSet(DataSet *dataSet)
{
    d->m_dataSet = dataSet;
}

QString ReportElement::dataField() const
{
    return d->m_dataField;
}

void ReportElement::setDataField(const QString &field)
{
    d->m_dataField = field;
}

QString ReportElement::mask() const
{
    return d->m_mask;
}

void ReportElement::setMask(const QString &mask)
{
    d->m_mask = mask;
}

QString ReportElement::expression() const
{
    return d->m_expression;
}

void ReportElement::setExpression(const QString &expression)
{
    d->m_expression = expression;
}

bool ReportElement::resetAfterPrint() const
{
    return d->m_resetAfterPrint;
}

void ReportElement::setResetAfterPrint(bool on)
{
    d->m_resetAfterPrint = on;
}

SysDataKind ReportElement::sysData() const
{
    return d->m_sysData;
}

void ReportElement::setSysData(SysDataKind kind)
{
    d->m_sysData = kind;
}

ShapeKind ReportElement::shape() const
{
    return d->m_shape;
}

void ReportElement::setShape(ShapeKind shape)
{
    d->m_shape = shape;
}

namespace {

/**
 * Whether an object below parent other than self is named name. The elements
 * of a band are looked up in its index of names rather than visited, so a
 * report of thousands of elements is not walked for every name given.
 */
bool nameTakenBelow(const QObject *parent, const QString &name, const ReportElement *self)
{
    for (const QObject *child : parent->children()) {
        if (child == self)
            continue;
        if (child->objectName() == name)
            return true;
        // The index gives one element for a name. If that is the element being renamed, it is no
        // clash, and the search goes on with the next child.
        if (const Band *band = qobject_cast<const Band *>(child)) {
            if (const ReportElement *e = band->namedElement(name); e && e != self)
                return true;
            continue; // a band's children are its elements
        }
        if (nameTakenBelow(child, name, self))
            return true;
    }
    return false;
}

} // namespace

// The root is checked separately because the search below it looks at descendants only.
bool ReportElement::nameTaken(const QObject *root, const QString &name) const
{
    return root->objectName() == name || nameTakenBelow(root, name, this);
}

// Everything that can refuse the name comes first, so a clash leaves the element and the band's
// index unchanged. An empty name skips the check, which lets any number of elements stay unnamed.
void ReportElement::setName(const QString &name)
{
    if (name == objectName())
        return;
    if (!name.isEmpty()) {
        // Names are unique among all components of the report's owner.
        QObject *root = report();
        // Going up to the owner makes reports with the same owner share one set of names; a report
        // without an owner is searched alone.
        if (root && root->parent())
            root = root->parent();
        if (root && nameTaken(root, name))
            throw Error(QStringLiteral("A component named %1 already exists.").arg(name));
    }
    // Done while the object still has its old name, since the index needs both the old and the new
    // one.
    if (d->m_band)
        d->m_band->renameElement(this, objectName(), name);
    setObjectName(name);
}

void ReportElement::setLeft(int left)
{
    d->m_left = left;
    realign();
}

// Auto-size stays on, so a width set here lasts only until the next caption, font or auto-size
// change fits it again.
void ReportElement::setWidth(int width)
{
    d->m_width = width;
    realign();
}

void ReportElement::setCaption(const QString &caption)
{
    d->m_caption = caption;
    fitCaption();
}

void ReportElement::setFont(const QFont &font)
{
    d->m_font = font;
    fitCaption();
}

void ReportElement::setAlignment(TextAlignment alignment)
{
    d->m_alignment = alignment;
    realign();
}

// Switching it off leaves the element where the alignment put it; the earlier left position is not
// restored.
void ReportElement::setAlignToBand(bool on)
{
    d->m_alignToBand = on;
    realign();
}

void ReportElement::setAutoSize(bool on)
{
    d->m_autoSize = on;
    fitCaption();
}

void ReportElement::fitCaption()
{
    // Rounds up so that the text fits, but forgives a hundredth of a pixel of measuring noise:
    // 42.005 gives 42, while 42.3 gives 43. Shapes have no text and keep their width.
    if (d->m_autoSize && d->m_kind != ElementKind::Shape)
        d->m_width = int(std::ceil(textshaper::textWidth(d->m_font, d->m_caption) - 0.01));
    realign();
}

// Uses the band's width as it is now, so a later change of that width reaches the element only
// when this runs again. Without align-to-band the left position stays as set.
void ReportElement::realign()
{
    if (!d->m_alignToBand || !d->m_band)
        return;
    const int bw = d->m_band->width();
    // In a band 718 wide, an element 100 wide lands at 0, 618 or 309 for left, right or centre.
    // One wider than the band gets a negative left when right-aligned: 800 wide gives -82.
    switch (d->m_alignment) {
    case TextAlignment::Left: d->m_left = 0; break;
    case TextAlignment::Right: d->m_left = bw - d->m_width; break;
    case TextAlignment::Center: d->m_left = (bw - d->m_width) / 2; break;
    }
}

} // namespace Tabulon
