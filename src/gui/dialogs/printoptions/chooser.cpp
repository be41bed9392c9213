// The column chooser: one row per visible grid column, and the numbering row,
// built into the rows box when the dialog is shown.

#include "printoptions.h"

#include "application.h"
#include <tabulon/dbgrid.h>
#include <tabulon/tabulonerror.h>

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

using namespace Tabulon;

namespace {

constexpr quint32 ShapeFill = 831487; // orange, 0x00BBGGRR

// The top of chooser row k (0 for the numbering row) in the rows box.
constexpr int rowTop(int k)
{
    return 33 * k + 5;
}

/** The width a label of this font needs to show the caption whole. */
int captionWidth(const QFont &font, const QString &caption)
{
    return QFontMetrics(font).horizontalAdvance(caption) + 2;
}

TLabel *addLabel(TScrollBox *box, const QString &name, int left, int top, int width, const QString &caption)
{
    auto *label = new TLabel(box->host());
    label->setName(name);
    label->setAutoSize(false);
    label->setTextAlignment(Qt::AlignLeft);
    label->setTransparent(true);
    label->setCaption(caption);
    label->setBounds(left, top, width, 35);
    box->insertControl(label);
    return label;
}

TLabel *addHeader(TScrollBox *box, const QString &name, int left, const QString &caption)
{
    auto *label = new TLabel(box->host());
    label->setName(name);
    label->setTransparent(true);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setAutoSize(true);
    label->setCaption(caption);
    label->setLeft(left);
    label->setTop(7);
    box->insertControl(label);
    return label;
}

TCheckBox *addCheckBox(TScrollBox *box, const QString &name, int left, int top, int tag, bool enabled, bool visible,
                       std::function<void(QObject *)> click)
{
    auto *check = new TCheckBox(box->host());
    check->setName(name);
    check->setBounds(left, top, 23, 23);
    check->setCursor(Qt::PointingHandCursor);
    check->setTag(tag);
    check->setChecked(false); // no handler yet, and a new box is unchecked anyway
    check->setEnabled(enabled);
    if (!visible)
        check->hide();
    check->OnClick = std::move(click);
    box->insertControl(check);
    return check;
}

TShape *addShape(TScrollBox *box, const QString &name, int left, int top, int width, int height)
{
    auto *shape = new TShape(box->host());
    shape->setName(name);
    shape->setBounds(left, top, width, height);
    shape->setBrushColor(ui::colorFromBGR(ShapeFill));
    box->insertControl(shape);
    return shape;
}

} // namespace

bool Tprintoptions::isNumericColumn(const Column *column) const
{
    DataSet *ds = gridsource ? gridsource->dataSet() : nullptr;
    if (!ds)
        throw Error(QStringLiteral("Field '%1' not found").arg(column->fieldName()));
    return canCarryTotal(ds->fieldByName(column->fieldName())->dataType());
}

void Tprintoptions::buildChooser()
{
    DBGridColumns *columns = gridcolumns;
    const int count = columns ? columns->count() : 0;
    const auto column = [columns](int i) -> Column * {
        if (!columns)
            throw Error(QStringLiteral("List index out of bounds (%1)").arg(i));
        return columns->items(i);
    };

    // Equal titles are made distinct: each later duplicate gets a full stop,
    // compared with the titles as they stand at that moment, and the grid
    // keeps the new title.
    QStringList titles;
    titles.reserve(count);
    QList<bool> visible;
    visible.reserve(count);
    for (int i = 0; i < count; ++i) {
        titles.append(column(i)->title());
        visible.append(column(i)->visible());
    }
    const QStringList distinct = distinctTitles(titles);
    for (int i = 0; i < count; ++i)
        if (distinct.at(i) != titles.at(i))
            column(i)->setTitle(distinct.at(i));
    titles = distinct;

    // The first title is read from the collection itself: an empty
    // collection fails here, before anything is built.
    int M = int(column(0)->title().length());
    for (const QString &title : std::as_const(titles))
        M = std::max(M, int(title.length()));
    M = std::max(M, 3);
    // Ten pixels a character, but never less than a caption needs: the
    // heading over short titles, a title of wide characters.
    int L = 10 * M;
    const QString fieldHeading = QStringLiteral("Field Name");
    L = std::max(L, captionWidth(ScrollBox2->host()->font(), fieldHeading));
    const QFont rowFont = ScrollBox1->host()->font();
    for (int i = 0; i < count; ++i)
        if (visible.at(i))
            L = std::max(L, captionWidth(rowFont, titles.at(i)));
    int W = L + 110;
    if (ScrollBox1->Width() > L + 110)
        W = ScrollBox1->Width() - 25;

    addLabel(ScrollBox2, QStringLiteral("header1"), 5, 7, L, fieldHeading);

    const QFont editFont = ui::pixelFont(QStringLiteral("MS Sans Serif"), 11);
    int editHeight = -1;

    const auto selectClick = [this](QObject *sender) { selectboxClick(sender); };
    const auto totalClick = [this](QObject *sender) { sumavgboxClick(sender); };

    TCheckBox *lastSelect = nullptr;
    TShape *lastSeparator = nullptr;

    m_chooser.clear();
    m_rowControls.clear();
    m_rowOfControl.clear();
    // The controls of row k, tied to the model's row k.
    const auto addRowStart = [&](int k, int gridIndex, const QString &caption) -> RowControls & {
        const QString suffix = rowSuffix(k);
        const int top = rowTop(k);
        RowControls controls;
        addLabel(ScrollBox1, QStringLiteral("label") + suffix, 5, top, L, caption);
        controls.select = addCheckBox(ScrollBox1, QStringLiteral("mycheckbox") + suffix, L + 30, top + 3, 0, true, true,
                                      selectClick);
        lastSelect = controls.select;
        auto *edit = new TEdit(ScrollBox1->host());
        edit->setName(QStringLiteral("edit") + suffix);
        edit->setFont(editFont);
        if (editHeight < 0)
            editHeight = edit->sizeHint().height();
        edit->setBounds(L + 69, top + 4, 35, editHeight);
        edit->setEnabled(false);
        ScrollBox1->insertControl(edit);
        controls.order = edit;
        m_chooser.addRow(gridIndex, caption, false);
        m_rowOfControl.insert(controls.select, k);
        m_rowControls.append(controls);
        return m_rowControls.last();
    };

    // The numbering row.
    addRowStart(0, -1, QStringLiteral("No."));
    lastSeparator = addShape(ScrollBox1, QStringLiteral("shape000"), 0, rowTop(0) + 30, W, 1);

    // Beyond MaxChooserRows rows the suffixes would repeat and the rules
    // could no longer tell the rows apart.
    const int visibleColumns = int(visible.count(true));
    int k = 0;
    for (const int i : reportableColumns(visible)) {
        Column *c = column(i);
        ++k;
        const QString suffix = rowSuffix(k);
        const int top = rowTop(k);
        RowControls &controls = addRowStart(k, i, titles.at(i));
        // The totals boxes start hidden, so that a column whose field cannot
        // be found offers no totals.
        controls.sum = addCheckBox(ScrollBox1, QStringLiteral("checkbox") + suffix, L + 124, top + 3, 1, false, false,
                                   totalClick);
        m_rowOfControl.insert(controls.sum, k);
        const bool numeric = isNumericColumn(c);
        controls.sum->setVisible(numeric);
        controls.average = addCheckBox(ScrollBox1, QStringLiteral("avrgbox") + suffix, L + 172, top + 3, 1, false,
                                       false, totalClick);
        m_rowOfControl.insert(controls.average, k);
        controls.average->setVisible(isNumericColumn(c));
        m_chooser.setNumeric(k, numeric);
        lastSeparator = addShape(ScrollBox1, QStringLiteral("shape") + QString::number(k), 0, top + 30, W, 1);
    }

    // Rules, headings and bars. The rules run down to the last separator line;
    // the Sel column follows the select boxes.
    const int B = lastSeparator->Top();
    const int H = ScrollBox2->Height();
    const int selectLeft = lastSelect->Left();
    const auto rule = [&](const QString &name, int left) {
        addShape(ScrollBox1, name, left, 1, 3, B);
        addShape(ScrollBox2, name + QLatin1Char('_'), left, 1, 3, H - 7);
    };
    rule(QStringLiteral("vershapel"), 0);
    rule(QStringLiteral("vershape"), 5 + L + 5);
    addHeader(ScrollBox2, QStringLiteral("header2"), selectLeft - 2, QStringLiteral("Sel"));
    rule(QStringLiteral("vershape1"), selectLeft + 30);
    const TLabel *header3 = addHeader(ScrollBox2, QStringLiteral("header3"), L + 67, QStringLiteral("Order"));
    rule(QStringLiteral("vershape2"), header3->Left() + 43);
    const TLabel *header4 = addHeader(ScrollBox2, QStringLiteral("header4"), L + 117, QStringLiteral("Sum"));
    rule(QStringLiteral("vershape3"), header4->Left() + 33);
    addHeader(ScrollBox2, QStringLiteral("header5"), L + 157, QStringLiteral("Avg"));
    rule(QStringLiteral("verright"), W);
    addShape(ScrollBox2, QStringLiteral("shapetop"), 0, 1, W + 3, 3);
    addShape(ScrollBox1, QStringLiteral("shapetop_"), 0, 1, W + 3, 3);
    addShape(ScrollBox2, QStringLiteral("shape"), 0, H - 8, W + 3, 3);

    ScrollBox1->setHorzScrollPosition(0);

    if (visibleColumns > MaxChooserRows) {
        ui::showMessage(QStringLiteral("The grid has %1 visible columns; only the first %2 can be chosen for "
                                       "the report.")
                            .arg(visibleColumns)
                            .arg(MaxChooserRows));
    }
}
