/*
 * Turns what is typed or chosen under the column titles into filter conditions on the table's row
 * view, and shows the view's conditions there in turn. rebuild() makes the cells from the grid's
 * columns, place() keeps them under the titles, and apply() reads them back through
 * filterRowCondition() and sets the view. Typing reaches apply() through a timer in quiet mode,
 * while Enter and the operator menu call it at once in loud mode. The position of a cell in
 * m_cells is its grid column's index, so columns without a cell still hold an empty entry.
 */
#include "gridfilterrow.h"

#include "dbgrid_p.h"

#include "application.h"
#include <tabulon/dataset.h>
#include <tabulon/rowview.h>
#include <tabulon/tabulonerror.h>

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace Tabulon {

namespace {

using Op = FilterCondition::Op;

bool offers(FieldType type, Op op)
{
    const auto ops = filterRowOpsFor(type);
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

/** The value as the filter row shows and reads it: dates and times in ISO form, numbers in their shortest digits. */
QString valueText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: return v.toString();
    }
}

/** A new cell's operator: the first that takes a value; none when no operator takes one. */
std::optional<Op> defaultOp(FieldType type)
{
    // front() needs a list that is not empty. A type whose first operator takes no value starts
    // with none, since such an operator would filter as soon as the cell was made.
    const Op first = filterRowOpsFor(type).front();
    return filterOpOperands(first) > 0 ? std::optional<Op>(first) : std::nullopt;
}

} // namespace

std::vector<FilterCondition::Op> filterRowOpsFor(FieldType type)
{
    // The data layer's operators for the type, less the orderings on a text
    // column (one that can be searched): text is filtered by what it holds.
    std::vector<Op> ops = filterOpsFor(type);
    if (std::find(ops.begin(), ops.end(), Op::Contains) != ops.end())
        std::erase_if(ops, [](Op op) {
            return op == Op::Less || op == Op::LessOrEqual || op == Op::Greater || op == Op::GreaterOrEqual
                   || op == Op::Between;
        });
    return ops;
}

QString filterRowOpMark(FilterCondition::Op op)
{
    // An operator added to the enum needs a case here and in filterRowOpWords(); without one its
    // button and menu entry would show empty text.
    switch (op) {
    case Op::Contains: return QStringLiteral("\u2248");    // ≈
    case Op::StartsWith: return QStringLiteral("a\u2026"); // a…
    case Op::Equals: return QStringLiteral("=");
    case Op::NotEquals: return QStringLiteral("\u2260");
    case Op::Less: return QStringLiteral("<");
    case Op::LessOrEqual: return QStringLiteral("\u2264");
    case Op::Greater: return QStringLiteral(">");
    case Op::GreaterOrEqual: return QStringLiteral("\u2265");
    case Op::Between: return QStringLiteral("\u2194");    // ↔
    case Op::IsEmpty: return QStringLiteral("\u2205");    // ∅
    case Op::IsNotEmpty: return QStringLiteral("\u2203"); // ∃
    }
    return {};
}

QString filterRowOpWords(FilterCondition::Op op)
{
    switch (op) {
    case Op::Contains: return QStringLiteral("contains");
    case Op::StartsWith: return QStringLiteral("starts with");
    case Op::Equals: return QStringLiteral("equals");
    case Op::NotEquals: return QStringLiteral("does not equal");
    case Op::Less: return QStringLiteral("less than");
    case Op::LessOrEqual: return QStringLiteral("at most");
    case Op::Greater: return QStringLiteral("greater than");
    case Op::GreaterOrEqual: return QStringLiteral("at least");
    case Op::Between: return QStringLiteral("between (from and to)");
    case Op::IsEmpty: return QStringLiteral("is empty");
    case Op::IsNotEmpty: return QStringLiteral("is not empty");
    }
    return {};
}

FilterCondition filterRowCondition(const QString &field, FieldType type, FilterCondition::Op op, const QString &text)
{
    QString t = text.trimmed();
    // An operator typed in front of the value takes the button's place.
    static const std::pair<const char *, Op> typedOps[] = {
        {"<=", Op::LessOrEqual}, {">=", Op::GreaterOrEqual}, {"<>", Op::NotEquals}, {"!=", Op::NotEquals},
        {"<", Op::Less},         {">", Op::Greater},         {"=", Op::Equals},
    };
    // Text beside an operator without operands, such as "is empty", is ignored, so no operator is
    // looked for in it.
    if (filterOpOperands(op) > 0) {
        // The two-character marks stand first in the table: if "<" were tried before "<=", the
        // input "<=5" would become "less than" with the value "=5".
        for (const auto &[mark, typedOp] : typedOps) {
            // A mark whose operator the type does not offer stays part of the value. Where a text
            // column lacks "less than", typing "<b" searches for those two characters.
            if (t.startsWith(QLatin1String(mark)) && offers(type, typedOp)) {
                op = typedOp;
                t = t.mid(int(qstrlen(mark))).trimmed();
                break;
            }
        }
    }
    FilterCondition c;
    c.op = op;
    switch (filterOpOperands(op)) {
    // The condition counts without any text. A set field name is what tells it from the empty
    // result returned below for a missing value.
    case 0: c.field = field; return c;
    case 1:
        if (t.isEmpty())
            return {};
        c.value = parseFilterValue(type, t, field);
        c.field = field;
        return c;
    default: {
        if (t.isEmpty())
            return {};
        // Splits "10 and 50", "10..50" and "1.5 .. 2.5" into two parts each; a single dot does not
        // split, so decimals stay whole. The word needs white space on both sides, whereas the
        // dots do not.
        static const QRegularExpression apart(QStringLiteral("\\s+and\\s+|\\s*\\.\\.\\s*"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QStringList parts = t.split(apart);
        if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
            throw Error(QStringLiteral("'%1' is no range for field '%2': write the lowest and the highest "
                                       "value with \"and\" between them (10 and 50)")
                            .arg(text.trimmed(), field));
        c.value = parseFilterValue(type, parts.at(0), field);
        c.value2 = parseFilterValue(type, parts.at(1), field);
        c.field = field;
        return c;
    }
    }
}

QString filterRowText(const FilterCondition &c)
{
    switch (filterOpOperands(c.op)) {
    case 0: return {};
    case 2: return valueText(c.value) + QStringLiteral(" and ") + valueText(c.value2);
    default: return valueText(c.value);
    }
}

// ---------------------------------------------------------------------------
// FilterCell

FilterCell::FilterCell(const QString &field, FieldType type, QWidget *parent)
    : QWidget(parent),
      m_field(field),
      m_type(type),
      m_op(defaultOp(type)),
      m_button(new QToolButton(this)),
      m_edit(new QLineEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_button);
    layout->addWidget(m_edit, 1);
    m_button->setObjectName(QStringLiteral("filterop"));
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px 2px; } "
                                           "QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(m_button);
    // Only a cell that starts without an operator needs this entry to get back to no condition. In
    // the others, an empty value already means that.
    if (!m_op) {
        QAction *any = menu->addAction(QStringLiteral("*  any value"));
        connect(any, &QAction::triggered, this, [this] {
            setOp(std::nullopt);
            emit opChosen();
        });
    }
    for (Op op : filterRowOpsFor(type)) {
        QAction *action = menu->addAction(filterRowOpMark(op) + QStringLiteral("  ") + filterRowOpWords(op));
        connect(action, &QAction::triggered, this, [this, op] {
            // The signal comes from the menu and not from setOp(), so show() and apply() can set
            // an operator without starting another apply().
            setOp(op);
            emit opChosen();
        });
    }
    m_button->setMenu(menu);
    m_edit->setObjectName(QStringLiteral("filtervalue"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setFrame(false);
    setOp(m_op);
}

void FilterCell::setOp(std::optional<FilterCondition::Op> op)
{
    m_op = op;
    m_button->setText(op ? filterRowOpMark(*op) : QStringLiteral("*"));
    m_button->setToolTip(op ? filterRowOpWords(*op) : QStringLiteral("any value"));
    const bool takesValue = op && filterOpOperands(*op) > 0;
    m_edit->setEnabled(takesValue);
    // The disabled field must not keep a value that no longer counts. clear() does not emit
    // textEdited, so the typing timer stays idle.
    if (!takesValue)
        m_edit->clear();
    m_edit->setPlaceholderText(op == Op::Between ? QStringLiteral("from and to") : QString());
}

void FilterCell::show(const FilterCondition *condition)
{
    // The operator goes first: setOp() empties the field for an operator without operands and
    // enables it for the others, and the text is then set to match.
    setOp(condition ? std::optional<Op>(condition->op) : defaultOp(m_type));
    m_edit->setText(condition ? filterRowText(*condition) : QString());
    setProblem({});
}

void FilterCell::setProblem(const QString &reason)
{
    QPalette pal = m_edit->palette();
    // The normal colour is read from the cell's own palette, because the edit's palette may still
    // hold the red of an earlier problem.
    pal.setColor(QPalette::Text, reason.isEmpty() ? palette().color(QPalette::Text) : QColor(192, 0, 0));
    m_edit->setPalette(pal);
    m_edit->setToolTip(reason);
}

// ---------------------------------------------------------------------------
// GridFilterRow

GridFilterRow::GridFilterRow(DBGrid *grid)
    : QObject(grid),
      m_grid(grid),
      m_clear(new QToolButton(grid)),
      m_typing(new QTimer(this))
{
    m_clear->setObjectName(QStringLiteral("clearfilter"));
    m_clear->setText(QStringLiteral("\u00D7"));
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; } QToolButton:enabled { color: #c00000; }"));
    m_clear->hide();
    // The work in these slots runs inside ui::guard because apply() and the table can throw, and
    // an exception must not leave a Qt slot.
    connect(m_clear, &QToolButton::clicked, this, [this] { ui::guard([this] { clear(); }); });

    // A pause in typing applies what fits; what does not is only marked.
    m_typing->setSingleShot(true);
    m_typing->setInterval(500);
    connect(m_typing, &QTimer::timeout, this, [this] { ui::guard([this] { apply(false); }); });

    // The table view's corner button stands above the row indicators.
    for (QAbstractButton *b : grid->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (b != m_clear && QLatin1String(b->metaObject()->className()) == QLatin1String("QTableCornerButton"))
            m_corner = b;
    // QTableView gives no access to its corner button, so it is found by class name among the
    // grid's direct children. If none matches, m_corner stays null and placeClearControl() keeps
    // the clear control hidden.
    if (m_corner)
        m_corner->installEventFilter(this);

    QHeaderView *titles = grid->horizontalHeader();
    titles->installEventFilter(this);
    connect(titles, &QHeaderView::sectionResized, this, [this] { place(); });
    connect(titles, &QHeaderView::sectionMoved, this, [this] { place(); });
    connect(titles, &QHeaderView::geometriesChanged, this, [this] { place(); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
}

GridFilterRow::~GridFilterRow() = default;

int GridFilterRow::height() const
{
    // Both the title row's extra room and the offsets in place() and placeClearControl() rest on
    // this value. A font 16 pixels high gives a row of 24.
    return QFontMetrics(m_grid->font()).height() + 8;
}

void GridFilterRow::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    rebuild();
}

FilterCell *GridFilterRow::cell(int column) const
{
    return column >= 0 && column < int(m_cells.size()) ? m_cells[size_t(column)].data() : nullptr;
}

void GridFilterRow::rebuild()
{
    // A pause still running belongs to the old cells and must not apply the new ones.
    m_typing->stop();
    // The pointers are QPointers, so a cell already destroyed with its parent reads as null and
    // deleting it does nothing.
    for (auto &c : m_cells)
        delete c.data();
    m_cells.clear();
    Table *table = m_grid->d->table();
    if (m_shown && table && table->active()) {
        const RowView view = table->rowView();
        DBGridColumns *cols = m_grid->columns();
        QWidget *area = m_grid->horizontalHeader()->viewport();
        for (int i = 0; i < cols->count(); ++i) {
            const Column *column = cols->items(i);
            const Field *field = column->visible() ? table->findField(column->fieldName()) : nullptr;
            if (!field) {
                // Keeps the index in step with the grid columns for a hidden column or one whose
                // field the table lacks.
                m_cells.emplace_back();
                continue;
            }
            auto *cell = new FilterCell(field->fieldName(), field->dataType(), area);
            cell->setObjectName(QStringLiteral("filter%1").arg(i));
            cell->setFont(m_grid->font());
            const auto shown = std::find_if(view.filter.begin(), view.filter.end(),
                                            [&](const FilterCondition &c) { return c.field == field->fieldName(); });
            cell->show(shown != view.filter.end() ? &*shown : nullptr);
            // textEdited reports only the user's changes, not setText(), so filling a cell from
            // the view applies nothing. Each keystroke starts the pause anew.
            connect(cell->edit(), &QLineEdit::textEdited, m_typing, qOverload<>(&QTimer::start));
            connect(cell->edit(), &QLineEdit::returnPressed, this, [this] { ui::guard([this] { apply(true); }); });
            connect(cell, &FilterCell::opChosen, this, [this] { ui::guard([this] { apply(true); }); });
            m_cells.emplace_back(cell);
        }
    }
    place();
    updateClearControl();
}

void GridFilterRow::place()
{
    QHeaderView *titles = m_grid->horizontalHeader();
    // The row takes the lower part of the title row: with titles 44 high and a row of 24, the
    // cells begin at 20.
    const int top = titles->height() - height();
    for (int i = 0; i < int(m_cells.size()); ++i) {
        FilterCell *c = m_cells[size_t(i)];
        if (!c)
            continue;
        // The header can have fewer sections than there are cells, so the index is checked before
        // the section is asked about. Sections under 8 pixels are too narrow for a cell.
        if (!m_shown || i >= titles->count() || titles->isSectionHidden(i) || titles->sectionSize(i) < 8) {
            c->hide();
            continue;
        }
        c->setGeometry(titles->sectionViewportPosition(i) + 1, top, titles->sectionSize(i) - 2, height() - 1);
        // FilterCell::show() takes a condition and hides QWidget::show(), so visibility is set
        // this way.
        c->setVisible(true);
    }
    placeClearControl();
}

void GridFilterRow::placeClearControl()
{
    if (!m_shown || !m_corner || m_corner->isHidden()) {
        m_clear->hide();
        return;
    }
    const QRect corner = m_corner->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A corner at 0 with
    // height 44 gives 43 + 1 - 24 = 20, level with the cells.
    m_clear->setGeometry(corner.x(), corner.bottom() + 1 - height(), corner.width(), height());
    m_clear->show();
    // The control and the corner button are both children of the grid, so it has to be raised to
    // lie on top and receive the clicks.
    m_clear->raise();
}

bool GridFilterRow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_corner)
            placeClearControl();
        else
            place();
        break;
    default: break;
    }
    // The events are only observed; the watched widget still handles them itself.
    return QObject::eventFilter(watched, event);
}

void GridFilterRow::apply(bool loud)
{
    // Enter or a chosen operator can come before the pause ends, and the timer would then apply
    // the same input a second time.
    m_typing->stop();
    Table *table = m_grid->d->table();
    if (!table || !table->active())
        return;
    std::vector<FilterCondition> conditions;
    QStringList fields; // the fields the row speaks for
    bool fits = true;
    for (const auto &c : m_cells) {
        if (!c)
            continue;
        // Noted even when the cell yields no condition, so that emptying a cell removes its
        // field's old condition from the view below.
        fields.append(c->field());
        if (!c->op())
            continue;
        try {
            FilterCondition condition = filterRowCondition(c->field(), c->type(), *c->op(), c->edit()->text());
            c->setProblem({});
            if (condition.field.isNull())
                continue;
            // Only done in loud mode, since the user may still be typing in quiet mode. After
            // Enter, "> 30" becomes ">" on the button and "30" in the field.
            if (loud && condition.op != c->op()) {
                // The operator typed in front of the value goes onto the button.
                c->setOp(condition.op);
                c->edit()->setText(filterRowText(condition));
            }
            conditions.push_back(std::move(condition));
        } catch (const Error &e) {
            c->setProblem(e.message());
            // Loud mode stops at the first value that does not fit, with the focus on it. Quiet
            // mode goes on, so that every such value is marked. Either way the table's view has
            // not been touched yet.
            if (loud) {
                c->edit()->setFocus();
                throw;
            }
            fits = false;
        }
    }
    if (!fits)
        return;
    RowView view = table->rowView();
    // Conditions on fields without a cell stay in the view and come before the row's own, which
    // are appended in column order.
    std::erase_if(view.filter, [&](const FilterCondition &c) { return fields.contains(c.field); });
    view.filter.insert(view.filter.end(), conditions.begin(), conditions.end());
    if (!(view == table->rowView())) {
        // The current cell goes to the first row of the new rows; its column stays.
        const int column = std::max(0, m_grid->currentIndex().column());
        table->setRowView(view);
        if (m_grid->model()->rowCount() > 0)
            m_grid->setCurrentIndex(m_grid->model()->index(0, column));
    }
    updateClearControl();
}

void GridFilterRow::clear()
{
    m_typing->stop();
    // Also puts each operator back to its type's default and takes away problem marks, even when
    // the table is closed and has no view to change.
    for (auto &c : m_cells)
        if (c)
            c->show(nullptr);
    Table *table = m_grid->d->table();
    // Empties the view's whole filter, including conditions on fields that have no cell. A view
    // without a filter is not set again.
    if (table && table->active() && !table->rowView().filter.empty()) {
        RowView view = table->rowView();
        view.filter.clear();
        table->setRowView(view);
    }
    updateClearControl();
}

void GridFilterRow::updateClearControl()
{
    const Table *table = m_grid->d->table();
    // Asks the table's view and not the cells, so text typed but not yet applied does not enable
    // the control.
    const bool on = table && table->active() && !table->rowView().filter.empty();
    m_clear->setEnabled(on);
    m_clear->setToolTip(on ? QStringLiteral("Clear the filter") : QStringLiteral("No filter is on"));
}

} // namespace Tabulon
