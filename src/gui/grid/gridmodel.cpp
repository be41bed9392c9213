/*
 * Shows the table's model through the grid's column collection and parses typed text into field
 * values. m_map holds for each grid column the source column with the same field name, or -1;
 * since columnCount() comes from it, remap() has to run between the begin and end of a model
 * reset. Reads go through data(), which takes the source's edit value and formats it by field
 * type. Writes go through setData(), which parses text, hands the value to the source and keeps
 * the message of a refusal for lastEditError(). Row numbers are the source's own, so its row
 * signals are passed on unchanged.
 */
#include "gridmodel.h"

#include "dbgrid_p.h"
#include "decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QSqlError>
#include <QTime>

#include <cmath>
#include <limits>

namespace Tabulon {

namespace {

bool isPictureType(FieldType type)
{
    return type == FieldType::Graphic;
}

// Includes pictures. Values of these types skip text parsing in setData(), are given out raw for
// editing, and their cells are not editable.
bool isBinaryType(FieldType type)
{
    return type == FieldType::Graphic || type == FieldType::Blob || type == FieldType::Bytes;
}

bool isIntegerType(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt: return true;
    default: return false;
    }
}

/** One line of a memo's text, as a cell shows it. */
QString singleLine(QString text)
{
    // The pair has to go first: replaced one character at a time, a CR LF line break would leave
    // two spaces instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

/** A date or time typed in the locale's short form or as ISO 8601, stored as ISO 8601 text. */
template<class Parse>
CellInput parseTemporal(const QString &text, const char *what, Parse parse)
{
    CellInput in;
    // The parser returns an invalid value when neither form fits, and the result then holds an
    // error and a null value. A time typed as 14:05 is stored as 14:05:00.
    const auto value = parse(text);
    if (!value.isValid())
        in.error = QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what));
    else
        in.value = value.toString(Qt::ISODate);
    return in;
}

} // namespace

CellInput parseCellInput(FieldType type, const QString &text)
{
    CellInput in;
    const QString t = text.trimmed();
    // Blank input means null for all types but String and Memo, where empty text is a value of its
    // own.
    if (t.isEmpty() && type != FieldType::String && type != FieldType::Memo) {
        in.value = QVariant();
        return in;
    }
    const QLocale locale;
    bool ok = false;
    if (isIntegerType(type)) {
        // The locale's reading comes first, so under a German locale 1.234 is 1234. Plain C
        // notation is tried only when the locale refuses the text.
        qlonglong v = locale.toLongLong(t, &ok);
        if (!ok)
            v = t.toLongLong(&ok);
        // The 32-bit range holds for Integer and AutoInc; the branches below narrow or widen it.
        // 40000 is refused for a SmallInt but accepted for a Word.
        qlonglong lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
        if (type == FieldType::SmallInt) {
            lo = -32768;
            hi = 32767;
        } else if (type == FieldType::Word) {
            lo = 0;
            hi = 65535;
        } else if (type == FieldType::LargeInt) {
            lo = std::numeric_limits<qlonglong>::min();
            hi = std::numeric_limits<qlonglong>::max();
        }
        if (!ok || v < lo || v > hi)
            in.error = QStringLiteral("'%1' is not a valid integer value").arg(t);
        else
            in.value = v;
        return in;
    }
    switch (type) {
    case FieldType::Bcd: {
        // Typed in the locale's form (as a floating-point value is read) or in
        // plain C notation; sent as its exact digits.
        Decimal exact;
        // The conversion only tests whether the text is a number in this locale. Its double is
        // dropped, because a double cannot hold every digit of a long decimal.
        if (locale.toDouble(t, &ok); ok) {
            QString plain = t;
            // Group separators must go before the decimal point is rewritten. With a German locale
            // 1.234,50 becomes 1234,50 and then 1234.50; in the other order the new point would be
            // removed along with the separators.
            plain.remove(locale.groupSeparator());
            plain.replace(locale.decimalPoint(), QLatin1String("."));
            plain.replace(locale.negativeSign(), QLatin1String("-"));
            plain.replace(locale.positiveSign(), QLatin1String("+"));
            plain.replace(locale.exponential(), QLatin1String("e"), Qt::CaseInsensitive);
            exact = Decimal::fromText(plain);
        }
        // Reached with an invalid decimal when the locale refused the text or the rewritten form
        // could not be read; the text is then tried as typed.
        if (!exact.isValid())
            exact = Decimal::fromText(t);
        if (!exact.isValid())
            in.error = QStringLiteral("'%1' is not a valid decimal number").arg(t);
        else
            in.value = exact.toString();
        return in;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double v = locale.toDouble(t, &ok);
        if (!ok)
            v = t.toDouble(&ok);
        // Qt also reads inf and nan as numbers, so success alone is not enough; those are refused
        // here.
        if (!ok || !std::isfinite(v))
            in.error = QStringLiteral("'%1' is not a valid floating point value").arg(t);
        else
            in.value = v;
        return in;
    }
    case FieldType::Boolean: {
        // Case does not matter, but the words are fixed and do not follow the locale.
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("yes"))
            in.value = true;
        else if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("no"))
            in.value = false;
        else
            in.error = QStringLiteral("'%1' is not a valid boolean value").arg(t);
        return in;
    }
    case FieldType::Date:
        return parseTemporal(t, "date", [&](const QString &s) {
            // The locale's short form is tried before ISO 8601, so a text that fits both is read
            // the locale's way.
            const QDate d = locale.toDate(s, QLocale::ShortFormat);
            return d.isValid() ? d : QDate::fromString(s, Qt::ISODate);
        });
    case FieldType::DateTime:
        return parseTemporal(t, "date and time", [&](const QString &s) {
            const QDateTime d = locale.toDateTime(s, QLocale::ShortFormat);
            return d.isValid() ? d : QDateTime::fromString(s, Qt::ISODate);
        });
    case FieldType::Time:
        return parseTemporal(t, "time", [&](const QString &s) {
            const QTime d = locale.toTime(s, QLocale::ShortFormat);
            return d.isValid() ? d : QTime::fromString(s, Qt::ISODate);
        });
    // Takes the text as typed, not the trimmed copy, so leading and trailing spaces in a String or
    // Memo are kept.
    default: in.value = text; return in;
    }
}

// ---------------------------------------------------------------------------
// GridModel

GridModel::GridModel(DBGrid *grid)
    : QAbstractTableModel(grid),
      m_grid(grid)
{
}

void GridModel::setSource(TableModel *source)
{
    // Setting the same source again does nothing, not even a new mapping; after a change to the
    // columns alone, remap() has to be called.
    if (m_source == source)
        return;
    // The reset spans the change of source and the new mapping, so no view reads the new source
    // through the old map.
    beginResetModel();
    // Without this the former source would go on sending resets and row changes for rows this
    // model no longer shows.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_thumbnails.clear();
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_thumbnails.clear();
            // A reset may bring other fields, so the map is rebuilt before views are told to read
            // again.
            remap();
            endResetModel();
        });
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
        // A change in some source columns is reported for the whole width of the rows: grid
        // columns may stand in another order, and several may show one field. Without columns
        // there is no valid index to report, but the row markers are refreshed all the same.
        connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
            if (columnCount() > 0)
                emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
            emitRowHeadersChanged();
        });
        connect(source, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
            if (o == Qt::Vertical)
                emitRowHeadersChanged();
        });
        // The table's model goes away when the table closes: the grid empties.
        connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_source = nullptr;
            m_thumbnails.clear();
            // With no source left, the map keeps its size and every entry becomes -1: the titles
            // stay while the rows go.
            remap();
            endResetModel();
        });
    }
    remap();
    endResetModel();
}

void GridModel::remap()
{
    DBGridColumns *cols = m_grid->columns();
    // Sized before the source is looked at, so the model has its columns, and the header its
    // sections, even without a table.
    m_map.assign(size_t(cols ? cols->count() : 0), -1);
    if (!m_source || !cols)
        return;
    // A name that is not found gives -1, which data() answers with no value and setData() refuses.
    const QStringList names = m_source->fieldNames();
    for (int i = 0; i < cols->count(); ++i) {
        // Field names match exactly, the empty name included.
        m_map[size_t(i)] = int(names.indexOf(cols->items(i)->fieldName()));
    }
}

int GridModel::sourceColumn(int column) const
{
    if (column < 0 || size_t(column) >= m_map.size())
        return -1;
    return m_map[size_t(column)];
}

FieldType GridModel::fieldType(int column) const
{
    DBGridColumns *cols = m_grid->columns();
    if (column < 0 || column >= cols->count())
        return FieldType::Unknown;
    // The type comes from the column's own field, not through m_map; a column without a field
    // counts as Unknown.
    const Field *f = cols->items(column)->field();
    return f ? f->dataType() : FieldType::Unknown;
}

int GridModel::fieldScale(int column) const
{
    DBGridColumns *cols = m_grid->columns();
    if (column < 0 || column >= cols->count())
        return -1;
    const Field *f = cols->items(column)->field();
    return f ? f->scale() : -1;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: rows exist only below the invalid root index, as Qt expects of a table model.
    if (parent.isValid() || !m_source)
        return 0;
    return m_source->rowCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_map.size());
}

QPixmap GridModel::thumbnail(const QByteArray &bytes, const QSize &size) const
{
    // The size is part of the key, so a new row height makes new thumbnails instead of finding
    // those of the old size.
    const size_t key = qHashMulti(0, bytes, size.width(), size.height());
    if (QPixmap *cached = m_thumbnails.object(key))
        return *cached;
    QImage image;
    // A null pixmap tells data() that the bytes are no readable picture, and nothing is cached for
    // them.
    if (!image.loadFromData(bytes))
        return {};
    QPixmap pm = QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The cache owns the object it is given and may delete it to stay within its 400 entries. The
    // caller therefore gets a pixmap by value, which shares its pixels, and no pointer into the
    // cache.
    m_thumbnails.insert(key, new QPixmap(pm));
    return pm;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    const int col = index.column();
    DBGridColumns *cols = m_grid->columns();
    if (col >= cols->count())
        return {};
    const Column *column = cols->items(col);

    // Colour, alignment and font depend on the column alone and are answered before the mapping is
    // checked, so a column whose field is unknown still looks like the others.
    switch (role) {
    case Qt::BackgroundRole: return column->color().isValid() ? column->color() : m_grid->color();
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = Qt::AlignVCenter;
        switch (column->alignment()) {
        case Alignment::Left: a |= Qt::AlignLeft; break;
        case Alignment::Right: a |= Qt::AlignRight; break;
        case Alignment::Center: a |= Qt::AlignHCenter; break;
        }
        return QVariant::fromValue(a);
    }
    case Qt::FontRole: return m_grid->font();
    default: break;
    }

    const int sc = sourceColumn(col);
    if (sc < 0)
        return {};
    const FieldType type = fieldType(col);
    // The source's edit value is read for the display role too, because the formatting is done
    // here from the field's type and scale.
    const QVariant value = m_source->data(m_source->index(index.row(), sc), Qt::EditRole);

    switch (role) {
    case Qt::DisplayRole: {
        if (value.isNull())
            return QString();
        if (isPictureType(type)) {
            // The thumbnail stands for the picture; the marker only when it cannot be read.
            const int h = std::max(8, m_grid->verticalHeader()->defaultSectionSize() - 2);
            // An empty text leaves the cell to the picture from DecorationRole. Both roles must
            // ask for the same box, or each would decode and cache its own thumbnail.
            if (!thumbnail(value.toByteArray(), QSize(h * 4, h)).isNull())
                return QString();
            return fieldDisplayText(type, value);
        }
        if (type == FieldType::Memo)
            return singleLine(value.toString());
        // Without a known field type, bytes are shown the way a Blob is, not as text.
        if (type == FieldType::Unknown && value.typeId() == QMetaType::QByteArray)
            return fieldDisplayText(FieldType::Blob, value);
        return fieldDisplayText(type, value, fieldScale(col));
    }
    case Qt::DecorationRole: {
        if (!isPictureType(type) || value.isNull())
            return {};
        // A default row height of 24 gives a box 22 high and 88 wide; the picture is scaled to fit
        // inside it with its proportions kept. The height does not go below 8, however low the
        // rows are.
        const int h = std::max(8, m_grid->verticalHeader()->defaultSectionSize() - 2);
        const QPixmap pm = thumbnail(value.toByteArray(), QSize(h * 4, h));
        return pm.isNull() ? QVariant() : QVariant(pm);
    }
    // An editor starts with the text the cell shows, except that a memo keeps its line breaks here
    // while DisplayRole flattens them to spaces.
    case Qt::EditRole:
        if (isBinaryType(type))
            return value;
        if (value.isNull())
            return QString();
        if (type == FieldType::Memo || type == FieldType::String)
            return value.toString();
        return fieldDisplayText(type, value, fieldScale(col));
    case Qt::ToolTipRole:
        if (type == FieldType::Memo && !value.isNull() && !value.toString().isEmpty())
            return value.toString();
        return {};
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Cleared first, so the message belongs to this call. A false result with an empty message
    // means that there was no cell to write to, not that the value was refused.
    m_editError.clear();
    if (!index.isValid() || !m_source || role != Qt::EditRole)
        return false;
    const int sc = sourceColumn(index.column());
    if (sc < 0)
        return false;
    const FieldType type = fieldType(index.column());
    QVariant stored = value;
    // Only text is parsed. A value that already has its type, and anything for a binary field,
    // goes to the source as it is.
    if (value.typeId() == QMetaType::QString && !isBinaryType(type)) {
        const CellInput in = parseCellInput(type, value.toString());
        if (!in.error.isEmpty()) {
            m_editError = in.error;
            return false;
        }
        stored = in.value;
    }
    const QModelIndex si = m_source->index(index.row(), sc);
    // Entering the value already there succeeds without a write, so the source is not asked to
    // change anything. A null is always passed on.
    if (m_source->data(si, Qt::EditRole) == stored && !stored.isNull())
        return true;
    if (!m_source->setData(si, stored, Qt::EditRole)) {
        m_editError = m_source->lastError().text();
        if (m_editError.isEmpty())
            m_editError = QStringLiteral("The value cannot be changed");
        return false;
    }
    if (m_grid->d->insertedRow == index.row())
        m_grid->d->insertedRow = -1; // the new row holds data now: it is kept
    // The whole row is reported, since another column may show the same field, and then the row's
    // marker, which may have changed with this edit.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    emitRowHeadersChanged();
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const FieldType type = fieldType(index.column());
    // All conditions must hold: editing switched on, a writable source, a mapped column, and a
    // type that can be typed as text. AutoInc fields are left out although their input could be
    // parsed.
    if ((m_grid->options() & DBGrid::Editing) && m_source && !m_source->isReadOnly()
        && sourceColumn(index.column()) >= 0 && !isBinaryType(type) && type != FieldType::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        DBGridColumns *cols = m_grid->columns();
        if (section < 0 || section >= cols->count())
            return {};
        if (role == Qt::DisplayRole)
            return cols->items(section)->title();
        if (role == Qt::FontRole)
            return m_grid->titleFont();
        return {};
    }
    // The vertical header gets no data from here; IndicatorHeader paints its marks from
    // rowInserted() and rowModified().
    return {};
}

bool GridModel::rowModified(int row) const
{
    if (!m_source || row < 0)
        return false;
    // Goes through the source's columns, not the grid's, so an edit to a field the grid does not
    // show also marks the row.
    for (int c = 0; c < m_source->columnCount(); ++c)
        if (m_source->isDirty(m_source->index(row, c)))
            return true;
    return false;
}

bool GridModel::rowInserted(int row) const
{
    if (!m_source || row < 0)
        return false;
    return m_source->isInsertedRow(row);
}

void GridModel::emitColumnChanged(int column)
{
    // In an empty model the last row would be -1 and its index invalid, so nothing is sent.
    if (rowCount() > 0 && column >= 0 && column < columnCount())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void GridModel::emitRowHeadersChanged()
{
    const int rows = rowCount();
    if (rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}

} // namespace Tabulon
