/*
 * Joins a DBGrid to its table: maps columns to fields, paints and edits cells, and writes rows
 * back. GridModel passes on the source model's data and signals, and GridDelegate draws from its
 * roles and returns typed text to setData(), which parses it. DBGrid::Private steers both:
 * rebind() follows the data set, currentChanged() writes a row when it is left, and keyPress()
 * deletes, inserts and reverts. They share insertedRow, the new row that holds no data yet, and
 * syncingRecNo, which stops grid and data set from moving each other in circles.
 */
#include "gridmodel.h"

#include "application.h"
#include "tabulonerror.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

const QColor kLineColor(128, 128, 128);
const QColor kLightEdge(255, 255, 255);
const QColor kDarkEdge(96, 96, 96);

bool isPictureType(TFieldType type)
{
    return type == ftGraphic;
}

// data() hands these values out raw for editing, and flags() keeps their cells from being edited,
// since a line of text cannot stand for the bytes.
bool isBinaryType(TFieldType type)
{
    return type == ftGraphic || type == ftBlob || type == ftBytes;
}

bool isIntegerType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

/** One line of a memo's text, as a cell shows it. */
QString singleLine(QString text)
{
    // The pair goes first, so that a Windows line end becomes one blank and not two.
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
    // The parse argument returns a Qt date or time value; the caller chooses which. Qt::ISODate
    // writes whole seconds, so typed fractions are not kept.
    CellInput in;
    const auto value = parse(text);
    if (!value.isValid())
        in.error = QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what));
    else
        in.value = value.toString(Qt::ISODate);
    return in;
}

} // namespace

// Turns typed text into the value to store. Callers must look at the error first: a null value
// without an error is a proper result and means that the cell was emptied.
CellInput parseCellInput(TFieldType type, const QString &text)
{
    CellInput in;
    const QString t = text.trimmed();
    // Blank input clears a number, date or boolean to null, while in string and memo columns
    // blanks are content and are kept.
    if (t.isEmpty() && type != ftString && type != ftMemo) {
        in.value = QVariant();
        return in;
    }
    const QLocale locale;
    bool ok = false;
    if (isIntegerType(type)) {
        // The locale's reading goes first, so a German user's 1.234 means 1234; the plain form is
        // tried only when that fails.
        qlonglong v = locale.toLongLong(t, &ok);
        if (!ok)
            v = t.toLongLong(&ok);
        // The 32-bit limits serve ftInteger and ftAutoInc, and the branches below replace them for
        // the other types. So 40000 is refused for ftSmallint but accepted for ftWord.
        qlonglong lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
        if (type == ftSmallint) {
            lo = -32768;
            hi = 32767;
        } else if (type == ftWord) {
            lo = 0;
            hi = 65535;
        } else if (type == ftLargeint) {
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
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double v = locale.toDouble(t, &ok);
        if (!ok)
            v = t.toDouble(&ok);
        // Texts such as "inf" and "nan" can convert without an error, so they are turned away
        // here.
        if (!ok || !std::isfinite(v))
            in.error = QStringLiteral("'%1' is not a valid floating point value").arg(t);
        else
            in.value = v;
        return in;
    }
    case ftBoolean: {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("yes"))
            in.value = true;
        else if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("no"))
            in.value = false;
        else
            in.error = QStringLiteral("'%1' is not a valid boolean value").arg(t);
        return in;
    }
    case ftDate:
        return parseTemporal(t, "date", [&](const QString &s) {
            // The locale's short form wins where both could match; ISO 8601 is the fallback.
            const QDate d = locale.toDate(s, QLocale::ShortFormat);
            return d.isValid() ? d : QDate::fromString(s, Qt::ISODate);
        });
    case ftDateTime:
        return parseTemporal(t, "date and time", [&](const QString &s) {
            const QDateTime d = locale.toDateTime(s, QLocale::ShortFormat);
            return d.isValid() ? d : QDateTime::fromString(s, Qt::ISODate);
        });
    case ftTime:
        return parseTemporal(t, "time", [&](const QString &s) {
            const QTime d = locale.toTime(s, QLocale::ShortFormat);
            return d.isValid() ? d : QTime::fromString(s, Qt::ISODate);
        });
    default:
        // Stores the text as typed and not the trimmed copy, so leading and trailing blanks
        // survive.
        in.value = text;
        return in;
    }
}

// ---------------------------------------------------------------------------
// GridModel

GridModel::GridModel(DBGrid *grid)
    : QAbstractTableModel(grid), m_grid(grid)
{
}

// Attaches the model to another source, or to none. The switch, the cleared cache and the new
// column map all happen inside one reset, so a view cannot ask for data through the old map.
void GridModel::setSource(TableModel *source)
{
    if (m_source == source)
        return;
    beginResetModel();
    // Without this, a replaced source could still start resets and row changes in this model.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_thumbnails.clear();
    if (source) {
        // Begin and end signals are passed on in pairs, as Qt's model rules demand. Grid rows are
        // the source's rows one to one, so row numbers need no translation; only columns go
        // through the map.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_thumbnails.clear();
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
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &tl, const QModelIndex &br) {
                    // One field may feed several grid columns or none, so the whole row is
                    // announced instead of a translated column range. With no columns there would
                    // be no valid index to send.
                    if (columnCount() > 0)
                        emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                    emitRowHeadersChanged();
                });
        connect(source, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation o) {
                    if (o == Qt::Vertical)
                        emitRowHeadersChanged();
                });
        // The table's model goes away when the table closes: the grid empties.
        connect(source, &QObject::destroyed, this, [this] {
            // The pointer is cleared before remap(), because the source is already being destroyed
            // and must not be asked for its field names.
            beginResetModel();
            m_source = nullptr;
            m_thumbnails.clear();
            remap();
            endResetModel();
        });
    }
    remap();
    endResetModel();
}

// Fills m_map so that entry i holds the source column of grid column i, or -1 for a field the
// source lacks. With fields id, name, city and grid columns city, id the map is 2, 0. Its size is
// also what columnCount() reports, so adding or removing columns needs a structure change around
// it.
void GridModel::remap()
{
    DBGridColumns *cols = m_grid->columns();
    m_map.assign(size_t(cols ? cols->count() : 0), -1);
    if (!m_source || !cols)
        return;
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

// The type comes from the column's field and not from the source model; a column without a field
// counts as ftUnknown.
TFieldType GridModel::fieldType(int column) const
{
    DBGridColumns *cols = m_grid->columns();
    if (column < 0 || column >= cols->count())
        return ftUnknown;
    const Field *f = cols->items(column)->field();
    return f ? f->dataType() : ftUnknown;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_source)
        return 0;
    // Without a source there are no rows, yet the columns stay, so the titles can still be shown.
    return m_source->rowCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Counts the map and not the column list: the number the view sees changes only when remap()
    // runs.
    return int(m_map.size());
}

QPixmap GridModel::thumbnail(const QByteArray &bytes, const QSize &size) const
{
    // The key covers the bytes and the size, so a changed picture or row height makes a new entry
    // instead of showing the old image.
    const size_t key = qHashMulti(0, bytes, size.width(), size.height());
    if (QPixmap *cached = m_thumbnails.object(key))
        return *cached;
    QImage image;
    if (!image.loadFromData(bytes))
        return {};
    // The picture is fitted into the box: 200 by 100 pixels in a box of 80 by 20 become 40 by 20.
    QPixmap pm = QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The cache gets a copy of its own, so the returned pixmap does not depend on how long the
    // entry lives.
    m_thumbnails.insert(key, new QPixmap(pm));
    return pm;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    const int col = index.column();
    DBGridColumns *cols = m_grid->columns();
    // The column list may be shorter than the map while columns are changing.
    if (col >= cols->count())
        return {};
    const Column *column = cols->items(col);

    // These roles depend on the column alone and are answered before the field lookup, so a column
    // without a matching field still gets its colour, alignment and font.
    switch (role) {
    case Qt::BackgroundRole:
        return column->color().isValid() ? column->color() : m_grid->color();
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = Qt::AlignVCenter;
        switch (column->alignment()) {
        case taLeftJustify: a |= Qt::AlignLeft; break;
        case taRightJustify: a |= Qt::AlignRight; break;
        case taCenter: a |= Qt::AlignHCenter; break;
        }
        return QVariant::fromValue(a);
    }
    case Qt::FontRole:
        return m_grid->font();
    default:
        break;
    }

    const int sc = sourceColumn(col);
    if (sc < 0)
        return {};
    const TFieldType type = fieldType(col);
    // The raw value is read whatever the role; the formatting below depends on the field's type.
    const QVariant value = m_source->data(m_source->index(index.row(), sc), Qt::EditRole);

    switch (role) {
    case Qt::DisplayRole: {
        if (value.isNull())
            return QString();
        if (isPictureType(type)) {
            // The thumbnail stands for the picture; the marker only when it cannot be read.
            const int h = std::max(8, m_grid->verticalHeader()->defaultSectionSize() - 2);
            // The box is four times as wide as it is high: a row height of 22 gives 80 by 20
            // pixels. DecorationRole must use the same box, so that both roles agree on whether
            // the picture can be read and share the cached thumbnail.
            if (!thumbnail(value.toByteArray(), QSize(h * 4, h)).isNull())
                return QString();
            return fieldDisplayText(type, value);
        }
        if (type == ftMemo)
            return singleLine(value.toString());
        // Bytes in a column of unknown type are shown as a blob would be, not as text.
        if (type == ftUnknown && value.typeId() == QMetaType::QByteArray)
            return fieldDisplayText(ftBlob, value);
        return fieldDisplayText(type, value);
    }
    case Qt::DecorationRole: {
        if (!isPictureType(type) || value.isNull())
            return {};
        const int h = std::max(8, m_grid->verticalHeader()->defaultSectionSize() - 2);
        const QPixmap pm = thumbnail(value.toByteArray(), QSize(h * 4, h));
        return pm.isNull() ? QVariant() : QVariant(pm);
    }
    case Qt::EditRole:
        if (isBinaryType(type))
            return value;
        // A null opens as an empty editor, and setModelData() compares with this same text.
        if (value.isNull())
            return QString();
        if (type == ftMemo || type == ftString)
            return value.toString();
        return fieldDisplayText(type, value);
    case Qt::ToolTipRole:
        if (type == ftMemo && !value.isNull() && !value.toString().isEmpty())
            return value.toString();
        return {};
    default:
        return {};
    }
}

// Parses, stores and announces one cell. Returns false on failure; lastEditError() then has the
// reason, or is empty when the cell could not be addressed at all, and setModelData() reports only
// the former.
bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    m_editError.clear();
    if (!index.isValid() || !m_source || role != Qt::EditRole)
        return false;
    const int sc = sourceColumn(index.column());
    if (sc < 0)
        return false;
    const TFieldType type = fieldType(index.column());
    QVariant stored = value;
    // Only text is parsed; a value of another type goes to the source as given.
    if (value.typeId() == QMetaType::QString && !isBinaryType(type)) {
        const CellInput in = parseCellInput(type, value.toString());
        if (!in.error.isEmpty()) {
            m_editError = in.error;
            return false;
        }
        stored = in.value;
    }
    const QModelIndex si = m_source->index(index.row(), sc);
    // Typing 5 over 5 ends here and does not mark the row as changed. A null goes on to the source
    // in every case.
    if (m_source->data(si, Qt::EditRole) == stored && !stored.isNull())
        return true;
    if (!m_source->setData(si, stored, Qt::EditRole)) {
        m_editError = m_source->lastError().text();
        // Keeps a refusal without an error text from passing in silence.
        if (m_editError.isEmpty())
            m_editError = QStringLiteral("The value cannot be changed");
        return false;
    }
    if (m_grid->d->insertedRow == index.row())
        m_grid->d->insertedRow = -1; // the new row holds data now: it is kept
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    emitRowHeadersChanged();
    return true;
}

// A cell can be edited when the grid has dgEditing, its column maps to a source field and its type
// is neither binary nor ftAutoInc. Other cells can still be selected.
Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TFieldType type = fieldType(index.column());
    if ((m_grid->options() & DBGrid::dgEditing) && m_source && sourceColumn(index.column()) >= 0
        && !isBinaryType(type) && type != ftAutoInc)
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
    // Rows have no header text, because IndicatorHeader draws its marks itself.
    return {};
}

bool GridModel::rowModified(int row) const
{
    if (!m_source || row < 0)
        return false;
    // Looks at all the source's columns, so a change in a field the grid does not show counts too.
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
    if (rowCount() > 0 && column >= 0 && column < columnCount())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

// The row marks depend on state no cell shows, so the header must be told when a row becomes
// modified, inserted or written.
void GridModel::emitRowHeadersChanged()
{
    const int rows = rowCount();
    if (rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}

// ---------------------------------------------------------------------------
// GridDelegate

GridDelegate::GridDelegate(DBGrid *grid)
    : QStyledItemDelegate(grid), m_grid(grid)
{
}

// Draws the whole cell without the base class: background, then picture or text, then lines and
// focus on top, so that the fill does not cover them.
void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect r = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) && m_grid->d->selectionShown();
    QColor bg = index.data(Qt::BackgroundRole).value<QColor>();
    if (!bg.isValid())
        bg = m_grid->color();
    QColor fg = option.palette.color(QPalette::Text);
    if (selected) {
        // The Active group is named outright, so a selection that is shown keeps its colours in an
        // inactive window.
        bg = option.palette.color(QPalette::Active, QPalette::Highlight);
        fg = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    painter->fillRect(r, bg);

    const QRect inner = r.adjusted(2, 1, -2, -1);
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QVariant deco = index.data(Qt::DecorationRole);
    if (deco.canConvert<QPixmap>() && !deco.value<QPixmap>().isNull()) {
        const QPixmap pm = deco.value<QPixmap>();
        // The three branches set the horizontal place from the alignment; the vertical centring
        // below then replaces their top. An image 40 wide centred in 100 starts 30 pixels in.
        QRect target(QPoint(0, 0), pm.size().boundedTo(inner.size()));
        if (align & Qt::AlignRight)
            target.moveTopRight(QPoint(inner.right(), inner.top()));
        else if (align & Qt::AlignHCenter)
            target.moveTopLeft(QPoint(inner.left() + (inner.width() - target.width()) / 2, inner.top()));
        else
            target.moveTopLeft(inner.topLeft());
        target.moveTop(inner.top() + (inner.height() - target.height()) / 2);
        painter->drawPixmap(target, pm);
    } else {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            painter->setFont(m_grid->font());
            painter->setPen(fg);
            const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width());
            painter->drawText(inner, int(align | Qt::TextSingleLine), shown);
        }
    }

    painter->setPen(kLineColor);
    // Each cell draws only its right and bottom lines, so neighbours do not double them.
    if (m_grid->options() & DBGrid::dgColLines)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (m_grid->options() & DBGrid::dgRowLines)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    if ((option.state & QStyle::State_HasFocus) && m_grid->hasFocus()) {
        painter->setPen(QPen(fg, 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
        // reduced to stay in the cell.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The cast relies on init() giving the view a GridModel directly; with a proxy model in
    // between it would be wrong.
    const auto *model = static_cast<const GridModel *>(index.model());
    if (model->fieldType(index.column()) == ftMemo) {
        auto *edit = new QPlainTextEdit(parent);
        edit->setFont(m_grid->font());
        // Tab leaves the memo as it leaves a line editor, and does not type a tab.
        edit->setTabChangesFocus(true);
        return edit;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(m_grid->font());
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    edit->setAlignment(align);
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        // Setting the same text again would move the cursor to the start.
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The view may call this again while the editor is open, when the data change; text the
        // user has begun to type is not overwritten.
        if (line->text() != text && !line->isModified())
            line->setText(text);
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QString text;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        text = memo->toPlainText();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        text = line->text();
    else
        return;
    // Opening and closing an editor without a change stores nothing. This also keeps a null, which
    // is edited as an empty text, from becoming an empty string.
    if (text == index.data(Qt::EditRole).toString())
        return;
    auto *grid = static_cast<GridModel *>(model);
    if (!grid->setData(index, text, Qt::EditRole) && !grid->lastEditError().isEmpty()) {
        // Copied into the timer's function, because the next setData() clears the model's error
        // before the box may have been shown.
        const QString message = grid->lastEditError();
        // Reported once the editor has gone, so that the box does not fight it for the focus.
        QTimer::singleShot(0, m_grid, [message] { ui::showError(message); });
    }
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QRect r = option.rect;
    if (qobject_cast<QPlainTextEdit *>(editor)) {
        // A memo gets room for a few lines below its cell, inside the grid.
        const int lines = 5;
        // With a line spacing of 16 the editor is at least 16 * 5 + 8 = 88 pixels high; a taller
        // cell keeps its height.
        r.setHeight(std::max(r.height(), QFontMetrics(m_grid->font()).lineSpacing() * lines + 8));
        r.setWidth(std::max(r.width(), 240));
        const QRect area = m_grid->viewport()->rect();
        // Moves the editor up when it sticks out below, but not past the top: 88 pixels in an area
        // of 60 get their bottom at 87, which leaves the first line in view.
        if (r.bottom() > area.bottom())
            r.moveBottom(std::max(area.top() + r.height() - 1, area.bottom()));
        if (r.right() > area.right())
            r.moveRight(std::max(area.left() + r.width() - 1, area.right()));
    }
    editor->setGeometry(r);
}

// ---------------------------------------------------------------------------
// Headers

TitleHeader::TitleHeader(DBGrid *grid)
    : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setHighlightSections(false);
    setSectionsClickable(false);
    // Qt's own minimum depends on style and font and could keep a column wider than the width it
    // was given.
    setMinimumSectionSize(4);
}

QSize TitleHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Five pixels above the text height leave room for the edge lines and the inner margin.
    s.setHeight(QFontMetrics(m_grid->titleFont()).height() + 5);
    return s;
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    QColor bg = m_grid->fixedColor();
    QString text;
    DBGridColumns *cols = m_grid->columns();
    // Guards the column list, which the header may outrun while columns are being taken away.
    if (logicalIndex >= 0 && logicalIndex < cols->count()) {
        const Column *c = cols->items(logicalIndex);
        if (c->titleColor().isValid())
            bg = c->titleColor();
        text = c->title();
    }
    painter->fillRect(rect, bg);
    painter->setPen(kLightEdge);
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(kDarkEdge);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setFont(m_grid->titleFont());
    painter->setPen(m_grid->titleFontColor());
    // The text is cut to this inner width with dots at the end, so a long title does not run over
    // the edge lines.
    const QRect inner = rect.adjusted(3, 1, -3, -1);
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    painter->restore();
}

IndicatorHeader::IndicatorHeader(DBGrid *grid)
    : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setHighlightSections(false);
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize IndicatorHeader::sizeHint() const
{
    // The strip's width is fixed, since its marks are at most a few pixels wide and the rows have
    // no text.
    return QSize(12, QHeaderView::sizeHint().height());
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, m_grid->fixedColor());
    painter->setPen(kLightEdge);
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(kDarkEdge);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());

    auto *model = m_grid->d->model;
    // The view's current cell decides which row gets the arrow, not the data set's record number;
    // currentChanged() keeps the two together.
    const bool current = m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logicalIndex;
    const QPoint c = rect.center();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::black);
    // Tested before the current row, so a new row keeps its star until it is written or reverted,
    // wherever the user goes.
    if (model && model->rowInserted(logicalIndex)) {
        painter->setFont(m_grid->font());
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
    } else if (current && model && model->rowModified(logicalIndex)) {
        // A text cursor: the row is being edited.
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
        painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
    } else if (current) {
        const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
        painter->drawPolygon(tri, 3);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------
// DBGrid::Private

void DBGrid::Private::init()
{
    // The title font and the model are set before the headers are made, because the headers read
    // both when they measure and paint.
    titleFont = q->font();
    model = new GridModel(q);
    delegate = new GridDelegate(q);
    q->setHorizontalHeader(new TitleHeader(q));
    q->setVerticalHeader(new IndicatorHeader(q));
    q->setModel(model);
    q->setItemDelegate(delegate);
    // The delegate draws the lines by the grid's options; the view's own would appear as well.
    q->setShowGrid(false);
    q->setWordWrap(false);
    q->setCornerButtonEnabled(false);
    q->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    q->verticalHeader()->setDefaultSectionSize(rowHeight());
    q->verticalHeader()->setMinimumSectionSize(4);
    q->horizontalHeader()->setStretchLastSection(false);
    q->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QObject::connect(q->horizontalHeader(), &QHeaderView::sectionResized, q, [this](int logical, int, int size) {
        // applyingLayout marks widths set by the grid itself, so that only a user's drag is stored
        // in the column. A hidden section reports size 0, which must not replace the stored width.
        if (applyingLayout || logical < 0 || logical >= q->columns()->count())
            return;
        Column *c = q->columns()->items(logical);
        if (c->visible() && size > 0)
            c->setWidth(size);
    });
    // A reset makes the header build its sections anew, so widths and visibility are set again.
    // Connected after setModel(), this runs after the header's own handling of the signal.
    QObject::connect(model, &QAbstractItemModel::modelReset, q, [this] { applyColumnLayout(); });
    applyOptions();
}

int DBGrid::Private::rowHeight() const
{
    return QFontMetrics(q->font()).height() + 4;
}

Table *DBGrid::Private::table() const
{
    if (!q->dataSource())
        return nullptr;
    // Null also when the data set is of another kind than Table; rebind() then gives the model no
    // source.
    return qobject_cast<Table *>(q->dataSource()->dataSet());
}

bool DBGrid::Private::selectionShown() const
{
    // An open cell editor takes the focus from the grid, so a focused child counts as the grid's
    // own focus.
    return q->hasFocus() || (q->options() & dgAlwaysShowSelection)
        || (QApplication::focusWidget() && q->isAncestorOf(QApplication::focusWidget()));
}

void DBGrid::Private::detach()
{
    // All the connections rebind() makes to the data set have q as their context, so this one call
    // drops them together.
    if (boundSet)
        QObject::disconnect(boundSet, nullptr, q, nullptr);
    boundSet = nullptr;
    if (model)
        model->setSource(nullptr);
}

// Brings the grid in line with its data source and runs again at each state change of the data
// set. Columns are settled first, then the source, then the current row, because each step needs
// the one before.
void DBGrid::Private::rebind()
{
    DataSet *ds = q->dataSource() ? q->dataSource()->dataSet() : nullptr;
    // Connects only when the data set is another one; this method is itself called by stateChanged
    // and would otherwise add connections each time.
    if (ds != boundSet) {
        if (boundSet)
            QObject::disconnect(boundSet, nullptr, q, nullptr);
        boundSet = ds;
        if (ds) {
            QObject::connect(ds, &DataSet::stateChanged, q, [this] { rebind(); });
            QObject::connect(ds, &DataSet::currentChanged, q, [this](int recNo) {
                // Ignores a move that came from the grid itself, and a record number the model has
                // no row for.
                if (syncingRecNo || recNo < 0 || recNo >= model->rowCount())
                    return;
                const int col = std::max(0, q->currentIndex().column());
                syncingRecNo = true;
                q->setCurrentIndex(model->index(recNo, col));
                syncingRecNo = false;
            });
            QObject::connect(ds, &QObject::destroyed, q, [this] { rebind(); });
        }
    }
    // The row number may mean another row after this, so it is forgotten.
    insertedRow = -1;

    Table *t = table();
    TableModel *source = (t && t->active()) ? t->model() : nullptr;
    DBGridColumns *cols = q->columns();

    // Without columns of the host's, the grid shows one column per field.
    const bool active = ds && ds->active();
    // Columns made by the grid go when the data set closes, so the next one opened gets columns
    // for its own fields. Columns of the host stay.
    if (cols->m_default && !active) {
        beginColumnsChange();
        cols->m_items.clear();
        cols->m_default = false;
        endColumnsChange();
    }
    if (active && cols->count() == 0) {
        beginColumnsChange();
        // Keeps columnChanged() from taking these columns for the host's, which would leave them
        // in place after closing.
        buildingDefaults = true;
        for (const auto &f : ds->fields()) {
            cols->m_items.push_back(std::make_unique<Column>(q));
            cols->m_items.back()->setFieldName(f->fieldName());
        }
        cols->m_default = !ds->fields().empty();
        buildingDefaults = false;
        endColumnsChange();
    }

    model->setSource(source);
    // setSource() returns at once for an unchanged source, so the structure change is made here in
    // either case.
    model->beginStructureChange();
    model->endStructureChange();
    // Takes the data set's record as the current row. currentChanged() then finds both numbers
    // equal and does not move the data set.
    if (source && ds->recNo() >= 0 && ds->recNo() < model->rowCount() && model->columnCount() > 0)
        q->setCurrentIndex(model->index(ds->recNo(), 0));
}

void DBGrid::Private::applyOptions()
{
    const Options o = q->options();
    q->setEditTriggers((o & dgEditing)
                           ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                           : QAbstractItemView::NoEditTriggers);
    q->horizontalHeader()->setVisible(bool(o & dgTitles));
    q->verticalHeader()->setVisible(bool(o & dgIndicator));
    // Fixed stops only the user's dragging; applyColumnLayout() can still set widths.
    q->horizontalHeader()->setSectionResizeMode((o & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    q->setTabKeyNavigation(bool(o & dgTabs));
    q->setSelectionBehavior((o & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    q->setSelectionMode((o & dgMultiSelect) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    q->viewport()->update();
}

void DBGrid::Private::applyColumnLayout()
{
    applyingLayout = true;
    DBGridColumns *cols = q->columns();
    // Stops at the shorter of the two counts, since the list and the model's map can differ for a
    // moment.
    for (int i = 0; i < cols->count() && i < model->columnCount(); ++i) {
        const Column *c = cols->items(i);
        q->setColumnHidden(i, !c->visible());
        if (c->visible())
            q->setColumnWidth(i, c->width());
    }
    applyingLayout = false;
}

void DBGrid::Private::beginColumnsChange()
{
    // Calls may nest: only the first begin and the last end reach the model, so several column
    // changes make one structure change. Each begin needs its end, or the model stays in the
    // middle of the change.
    if (columnsChangeDepth++ == 0)
        model->beginStructureChange();
}

void DBGrid::Private::endColumnsChange()
{
    if (--columnsChangeDepth == 0)
        model->endStructureChange();
}

void DBGrid::Private::columnChanged(Column *column, GridColumnAspect aspect)
{
    DBGridColumns *cols = q->columns();
    int index = -1;
    for (int i = 0; i < cols->count(); ++i)
        if (cols->m_items[size_t(i)].get() == column)
            index = i;
    // A column that is not in the list, such as one still being built, has nothing on screen to
    // update.
    if (index < 0)
        return;
    // A column the host changes belongs to the host from now on.
    if (!buildingDefaults)
        cols->m_default = false;
    switch (aspect) {
    case GridColumnAspect::Title:
        model->emitHeaderChanged(index, index);
        q->horizontalHeader()->viewport()->update();
        break;
    case GridColumnAspect::Field:
        // The map depends on field names, so it is renewed before the cells are announced;
        // otherwise they would be read from the old field.
        model->remap();
        model->emitColumnChanged(index);
        model->emitHeaderChanged(index, index);
        if (!applyingLayout) {
            // The flag stops the sectionResized handler from storing this width as if the user had
            // dragged it.
            applyingLayout = true;
            q->setColumnWidth(index, column->width());
            applyingLayout = false;
        }
        break;
    case GridColumnAspect::Width:
        // A hidden column only keeps its width; the Visibility case applies it when the column is
        // shown.
        if (!applyingLayout && column->visible()) {
            applyingLayout = true;
            q->setColumnWidth(index, column->width());
            applyingLayout = false;
        }
        break;
    case GridColumnAspect::Visibility:
        applyingLayout = true;
        q->setColumnHidden(index, !column->visible());
        if (column->visible())
            q->setColumnWidth(index, column->width());
        applyingLayout = false;
        break;
    case GridColumnAspect::Look:
        model->emitColumnChanged(index);
        break;
    }
}

// Writes what is pending and throws TabulonError when the source refuses it, so event code calls
// it through ui::guard(). The editor is committed first: its text may be the first data in a new
// row, and setData() then clears insertedRow, which saves the row from being dropped below.
void DBGrid::Private::post(bool commitEditor)
{
    if (commitEditor) {
        // Hand a cell still being edited to the model first.
        const QModelIndex cur = q->currentIndex();
        if (cur.isValid() && q->state() == QAbstractItemView::EditingState) {
            if (QWidget *editor = q->indexWidget(cur))
                q->commitData(editor);
        }
    }
    TableModel *source = model->source();
    if (!source)
        return;
    if (insertedRow >= 0) {
        // A new row that nobody typed into is dropped, not written.
        const int row = insertedRow;
        // Cleared before the revert, because taking the row away can move the current cell and so
        // bring currentChanged() in, which would revert it a second time.
        insertedRow = -1;
        source->revertRow(row);
    }
    if (!source->isDirty())
        return;
    if (!source->submitAll()) {
        const QString message = source->lastError().text();
        throw TabulonError(message.isEmpty() ? QStringLiteral("The record cannot be written") : message);
    }
    model->emitRowHeadersChanged();
}

void DBGrid::Private::guardedPost()
{
    ui::guard([this] { post(true); });
}

void DBGrid::Private::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (inserting)
        return; // the view follows the rows moving down; no row was left
    // Moving between cells of one row writes nothing.
    if (previous.isValid() && (!current.isValid() || current.row() != previous.row())) {
        // Leaving a row writes it; an untouched new row is dropped.
        if (insertedRow == previous.row()) {
            insertedRow = -1;
            if (TableModel *source = model->source()) {
                const int keepCol = current.isValid() ? current.column() : 0;
                // The dropped row shifts those below it up by one: with the new row at 3, a user
                // going to 5 must end at 4, while one going to 1 stays at 1.
                const int row = current.isValid() && current.row() > previous.row() ? current.row() - 1
                                                                                   : current.row();
                source->revertRow(previous.row());
                // Queued, so that the view finishes its own change of the current cell before it
                // is moved again.
                if (row >= 0 && row < model->rowCount())
                    QTimer::singleShot(0, q, [this, row, keepCol] { q->setCurrentIndex(model->index(row, keepCol)); });
                return;
            }
        }
        if (model->source() && (model->rowModified(previous.row()) || model->rowInserted(previous.row()))) {
            // Noted as plain numbers before the write, since the indexes may no longer hold once
            // the table has been read again.
            const int row = current.isValid() ? current.row() : -1;
            const int col = current.isValid() ? current.column() : 0;
            ui::guard([this] { post(false); });
            // ui::guard() lets no exception through to here, so edits that are still pending are
            // the sign that the write failed.
            if (model->source() && model->source()->isDirty()) {
                // Not written (the error box told why): back to the row, whose edits stay.
                const int back = previous.row(), backCol = previous.column();
                QTimer::singleShot(0, q, [this, back, backCol] {
                    if (back < model->rowCount())
                        q->setCurrentIndex(model->index(back, backCol));
                });
            } else if (row >= 0 && row < model->rowCount() && q->currentIndex().row() != row) {
                // Writing may have read the table again; stay on the row the user went to.
                q->setCurrentIndex(model->index(row, col));
            }
        }
    }
    // Tells the data set about the new row. The flag makes the handler in rebind() ignore the
    // currentChanged signal this causes.
    if (!syncingRecNo && boundSet && current.isValid() && current.row() != boundSet->recNo()) {
        syncingRecNo = true;
        boundSet->setRecNo(current.row());
        syncingRecNo = false;
    }
    model->emitRowHeadersChanged();
}

// Returns true when the key has been dealt with. Ctrl+Delete and Insert count as dealt with even
// when the grid may not edit, so they have no other effect there.
bool DBGrid::Private::keyPress(QKeyEvent *event)
{
    TableModel *source = model->source();
    const bool editing = (q->options() & dgEditing) && source;
    const QModelIndex cur = q->currentIndex();
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        if (!editing || !cur.isValid())
            return true;
        ui::guard([&] {
            if ((q->options() & dgConfirmDelete) && !gridConfirm(QStringLiteral("Delete record?"), q))
                return;
            const int row = cur.row();
            // A row not yet written exists only in the model, so reverting it is enough.
            if (insertedRow == row || model->rowInserted(row)) {
                insertedRow = -1;
                source->revertRow(row);
            } else {
                // Edits not yet written are given up before the row is removed.
                if (source->isDirty())
                    source->revertAll();
                if (!source->removeRow(row)) {
                    const QString message = source->lastError().text().trimmed();
                    throw TabulonError(message.isEmpty() ? QStringLiteral("The record cannot be deleted.") : message);
                }
            }
            // The next record moves up into the deleted row's number. After deleting row 4 of 0 to
            // 4 the current row becomes 3, and an empty table gives -1 and no move.
            const int next = std::min(row, model->rowCount() - 1);
            if (next >= 0)
                q->setCurrentIndex(model->index(next, std::max(0, cur.column())));
        });
        return true;
    }
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        if (!editing)
            return true;
        ui::guard([&] {
            // The row being edited is written first; if that fails, the exception leaves before
            // anything is inserted.
            post(true);
            const int row = cur.isValid() ? cur.row() : 0;
            // The new row goes in above the current one and pushes it down; the flag keeps
            // currentChanged() from taking that for leaving a row.
            inserting = true;
            const bool inserted = source->insertRow(row);
            inserting = false;
            if (!inserted)
                throw TabulonError(source->lastError().text());
            insertedRow = row;
            q->setCurrentIndex(model->index(row, std::max(0, cur.column())));
        });
        return true;
    }
    // In an open editor Escape belongs to the editor, so giving up a whole row takes a second
    // press.
    if (event->key() == Qt::Key_Escape && q->state() != QAbstractItemView::EditingState && cur.isValid() && source) {
        // Escape outside an editor gives up the row's edits.
        if (insertedRow == cur.row() || model->rowInserted(cur.row())) {
            insertedRow = -1;
            source->revertRow(cur.row());
        } else if (model->rowModified(cur.row())) {
            source->revertRow(cur.row());
        } else {
            // Nothing to give up: the key is left to the caller.
            return false;
        }
        model->emitRowHeadersChanged();
        return true;
    }
    return false;
}

void DBGrid::Private::focusLeft()
{
    if (!(q->options() & dgCancelOnExit))
        return;
    TableModel *source = model->source();
    // Drops only a new row without data. Once a value has been stored, setData() has set
    // insertedRow to -1 and the row stays.
    if (source && insertedRow >= 0) {
        const int row = insertedRow;
        insertedRow = -1;
        source->revertRow(row);
    }
}
