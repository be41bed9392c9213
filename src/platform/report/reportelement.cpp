#include "reportelement.h"

#include "band.h"
#include "report.h"
#include "tabulonerror.h"
#include "textshaper.h"

#include <cmath>

ReportElement::ReportElement(ElementKind kind, Band *band)
    : QObject(band),
      m_kind(kind),
      m_band(band)
{
    if (kind == ElementKind::Shape) {
        m_width = 65;
        m_height = 65;
    } else {
        m_autoSize = true;
        m_wordWrap = true;
        m_font = band->font();
    }
}

Report *ReportElement::report() const
{
    return m_band ? m_band->report() : nullptr;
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
        // Covers a band's own name too; the index asked below knows its elements only.
        if (child->objectName() == name)
            return true;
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

// The root is compared here because nameTakenBelow() looks only at what lies beneath it.
bool ReportElement::nameTaken(const QObject *root, const QString &name) const
{
    return root->objectName() == name || nameTakenBelow(root, name, this);
}

void ReportElement::setName(const QString &name)
{
    if (name == objectName())
        return;
    if (!name.isEmpty()) {
        // Names are unique among all components of the report's owner.
        QObject *root = report();
        if (root && root->parent())
            root = root->parent();
        if (root && nameTaken(root, name))
            throw TabulonError(QStringLiteral("A component named %1 already exists.").arg(name));
    }
    if (m_band)
        m_band->renameElement(this, objectName(), name);
    setObjectName(name);
}

void ReportElement::setLeft(int left)
{
    m_left = left;
    realign();
}

void ReportElement::setWidth(int width)
{
    m_width = width;
    realign();
}

void ReportElement::setCaption(const QString &caption)
{
    m_caption = caption;
    fitCaption();
}

void ReportElement::setFont(const QFont &font)
{
    m_font = font;
    fitCaption();
}

void ReportElement::setAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    realign();
}

void ReportElement::setAlignToBand(bool on)
{
    m_alignToBand = on;
    realign();
}

void ReportElement::setAutoSize(bool on)
{
    m_autoSize = on;
    fitCaption();
}

void ReportElement::fitCaption()
{
    if (m_autoSize && m_kind != ElementKind::Shape)
        m_width = int(std::ceil(textshaper::textWidth(m_font, m_caption) - 0.01));
    realign();
}

void ReportElement::realign()
{
    if (!m_alignToBand || !m_band)
        return;
    const int bw = m_band->width();
    switch (m_alignment) {
    case TextAlignment::Left: m_left = 0; break;
    case TextAlignment::Right: m_left = bw - m_width; break;
    case TextAlignment::Center: m_left = (bw - m_width) / 2; break;
    }
}
