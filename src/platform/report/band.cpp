/*
 * Owns a band's elements in an ordered list, with an index from name to element beside it. Width
 * and unset font come from the report. Names enter the index through renameElement(), and both
 * destroyElement() forms take an element out of list and index before deleting it.
 */
#include "band.h"

#include "report.h"
#include "tabulonerror.h"

#include <algorithm>

Band::Band(BandType type, Report *report)
    : QObject(report),
      m_type(type),
      m_report(report)
{
}

Band::~Band()
{
    for (ReportElement *e : m_elements)
        delete e;
}

int Band::width() const
{
    return m_report ? m_report->bandWidth() : 0;
}

QFont Band::font() const
{
    if (m_fontSet || !m_report)
        return m_font;
    return m_report->font();
}

void Band::setFont(const QFont &font)
{
    m_font = font;
    m_fontSet = true;
}

ReportElement *Band::element(int index) const
{
    if (index < 0 || index >= elementCount())
        throw TabulonError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_elements[size_t(index)];
}

ReportElement *Band::addElement(ElementKind kind)
{
    auto *e = new ReportElement(kind, this);
    m_elements.push_back(e);
    return e;
}

void Band::destroyElement(int index)
{
    // element() throws on a bad index before the list is touched.
    ReportElement *e = element(index);
    m_elements.erase(m_elements.begin() + index);
    forgetName(e);
    delete e;
}

void Band::destroyElement(ReportElement *element)
{
    // Compares pointers only, so an element of another band is left alone.
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    if (it == m_elements.end())
        return;
    m_elements.erase(it);
    forgetName(element);
    delete element;
}

ReportElement *Band::namedElement(const QString &name) const
{
    ReportElement *e = m_names.value(name, nullptr);
    return e && e->objectName() == name ? e : nullptr;
}

void Band::renameElement(ReportElement *element, const QString &oldName, const QString &newName)
{
    // If two elements took the name "a", the entry points to the later one; renaming the earlier
    // must not remove it.
    if (!oldName.isEmpty() && m_names.value(oldName, nullptr) == element)
        m_names.remove(oldName);
    if (!newName.isEmpty())
        m_names.insert(newName, element);
}

void Band::forgetName(ReportElement *element)
{
    // Reads the element's name, so it has to run before the delete.
    const QString name = element->objectName();
    if (!name.isEmpty() && m_names.value(name, nullptr) == element)
        m_names.remove(name);
}
