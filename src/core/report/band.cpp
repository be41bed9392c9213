/*
 * Keeps a band's settings and its elements: a vector holds the elements in the order they were
 * added and owns them, and a hash finds them by name. addElement() appends to the vector alone; an
 * element enters the hash through renameElement(), once it has a name that is not empty. Both
 * destroyElement() forms take the element out of the vector and the hash before deleting it, and
 * the destructor deletes those that are left. The vector decides what belongs to the band, while
 * the hash is a shortcut whose hits are checked again on lookup.
 */
#include <tabulon/band.h>

#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <QHash>

#include <algorithm>

namespace Tabulon {

struct Band::Private
{
    Private(BandType type, Report *report)
        : m_type(type),
          m_report(report)
    {
    }

    BandType m_type;
    Report *m_report;
    int m_height = 40;
    QFont m_font;
    // Tells a font given by setFont() from the default-made m_font, so that font() follows the
    // report's font until then.
    bool m_fontSet = false;
    std::vector<ReportElement *> m_elements;
    QHash<QString, ReportElement *> m_names;
    QString m_groupExpression;
    bool m_startNewPage = false;
    bool m_keepWithNext = false;
    BeforePrintHandler m_beforePrint;
};

Band::Band(BandType type, Report *report)
    : QObject(report),
      d(new Private(type, report))
{
}

Band::~Band()
{
    for (ReportElement *e : d->m_elements)
        delete e;
}

BandType Band::bandType() const
{
    return d->m_type;
}

void Band::setBeforePrintHandler(BeforePrintHandler handler)
{
    d->m_beforePrint = std::move(handler);
}

Band::BeforePrintHandler Band::beforePrintHandler() const
{
    return d->m_beforePrint;
}

Report *Band::report() const
{
    return d->m_report;
}

int Band::height() const
{
    return d->m_height;
}

void Band::setHeight(int height)
{
    d->m_height = height;
}

int Band::elementCount() const
{
    return int(d->m_elements.size());
}

int Band::width() const
{
    return d->m_report ? d->m_report->bandWidth() : 0;
}

QFont Band::font() const
{
    if (d->m_fontSet || !d->m_report)
        return d->m_font;
    return d->m_report->font();
}

void Band::setFont(const QFont &font)
{
    d->m_font = font;
    d->m_fontSet = true;
}

ReportElement *Band::element(int index) const
{
    if (index < 0 || index >= elementCount())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return d->m_elements[size_t(index)];
}

ReportElement *Band::addElement(ElementKind kind)
{
    auto *e = new ReportElement(kind, this);
    d->m_elements.push_back(e);
    return e;
}

void Band::destroyElement(int index)
{
    // element() throws on a bad index here, before the vector or the hash has changed.
    ReportElement *e = element(index);
    d->m_elements.erase(d->m_elements.begin() + index);
    forgetName(e);
    delete e;
}

void Band::destroyElement(ReportElement *element)
{
    auto it = std::find(d->m_elements.begin(), d->m_elements.end(), element);
    if (it == d->m_elements.end())
        return;
    d->m_elements.erase(it);
    // Must come before the delete, since forgetName() reads the element's objectName().
    forgetName(element);
    delete element;
}

ReportElement *Band::namedElement(const QString &name) const
{
    ReportElement *e = d->m_names.value(name, nullptr);
    // QObject::setObjectName() is not virtual, so a name can change without renameElement(); an
    // entry whose element now has another name counts as missing.
    return e && e->objectName() == name ? e : nullptr;
}

void Band::renameElement(ReportElement *element, const QString &oldName, const QString &newName)
{
    // The entry goes only if it points to this element. With A and then B named "x", the hash
    // holds B; renaming A must not take B's entry away.
    if (!oldName.isEmpty() && d->m_names.value(oldName, nullptr) == element)
        d->m_names.remove(oldName);
    if (!newName.isEmpty())
        d->m_names.insert(newName, element);
}

void Band::forgetName(ReportElement *element)
{
    const QString name = element->objectName();
    if (!name.isEmpty() && d->m_names.value(name, nullptr) == element)
        d->m_names.remove(name);
}

QString Band::groupExpression() const
{
    return d->m_groupExpression;
}

void Band::setGroupExpression(const QString &expression)
{
    d->m_groupExpression = expression;
}

bool Band::startNewPage() const
{
    return d->m_startNewPage;
}

void Band::setStartNewPage(bool on)
{
    d->m_startNewPage = on;
}

bool Band::keepWithNext() const
{
    return d->m_keepWithNext;
}

void Band::setKeepWithNext(bool on)
{
    d->m_keepWithNext = on;
}

} // namespace Tabulon
