// Selection rules of the column chooser. The choices live in the dialog's
// chooser model, which keeps them consistent: a row is selected exactly when
// it has an order number, the numbers are 1..m without gaps or repeats, a row
// totals by sum or by average, never both. The handlers tell the model what
// the user changed and show its state in the row's controls: the order
// edits, the totals boxes enabled exactly while their row is selected, and the
// radio group on Select All, UnSelect All or neither.

#include "printoptions.h"

using namespace Tabulon;

namespace {

int radioItemFor(ChooserModel::Selection selection)
{
    switch (selection) {
    case ChooserModel::Selection::All: return 0;
    case ChooserModel::Selection::None: return 1;
    case ChooserModel::Selection::Some: break;
    }
    return -1;
}

bool senderChecked(QObject *sender)
{
    const auto *check = qobject_cast<const QAbstractButton *>(sender);
    return check && check->isChecked();
}

} // namespace

int Tprintoptions::rowOfControl(const QObject *control) const
{
    return m_rowOfControl.value(control, -1);
}

void Tprintoptions::showChoices()
{
    // Every handler shows the whole model; only rows that changed touch their controls.
    for (int k = 0; k < m_chooser.rowCount(); ++k) {
        const ChooserModel::Row &row = m_chooser.row(k);
        RowControls &controls = m_rowControls[k];
        if (controls.shownOrder != row.order) {
            controls.shownOrder = row.order;
            controls.order->setText(row.selected() ? QString::number(row.order) : QString());
        }
        // A deselected row's totals are greyed with their ticks kept.
        if (controls.totalsEnabled != row.selected()) {
            controls.totalsEnabled = row.selected();
            for (TCheckBox *total : {controls.sum, controls.average})
                if (total)
                    total->setEnabled(row.selected());
        }
    }
}

void Tprintoptions::selectboxClick(QObject *sender)
{
    const int k = rowOfControl(sender);
    if (k < 0)
        return;
    // A deselected row's number goes and the numbers above it close the gap.
    m_chooser.setSelected(k, senderChecked(sender));
    showChoices();
    // Setting the group may run RadioGroup1Click nested; with every row (or
    // none) selected it finds nothing to change.
    RadioGroup1->setItemIndex(radioItemFor(m_chooser.selection()));
    // Whether the chosen columns still fit the page is told once the burst of changes is over.
    scheduleFitNotice();
}

void Tprintoptions::closeOrderGap(const QString &removed)
{
    m_chooser.closeOrderGap(ui::strToInt(removed.trimmed()));
    showChoices();
}

void Tprintoptions::sumavgboxClick(QObject *sender)
{
    const int k = rowOfControl(sender);
    if (k < 0)
        return;
    const RowControls &controls = m_rowControls.at(k);
    const bool isSum = sender == controls.sum;
    m_chooser.setTotal(k, isSum ? TotalKind::Sum : TotalKind::Average, senderChecked(sender));
    // Unchecking the partner runs this handler for it, which then has nothing to do.
    TCheckBox *partner = isSum ? controls.average : controls.sum;
    const bool partnerTicked = isSum ? m_chooser.row(k).average : m_chooser.row(k).sum;
    if (partner && partner->Checked() && !partnerTicked)
        partner->setChecked(false);
}

void Tprintoptions::RadioGroup1Click(QObject *sender)
{
    Q_UNUSED(sender);
    const int item = RadioGroup1->ItemIndex();
    if (item == 0 || item == 1) {
        const bool select = item == 0;
        // Row by row from the numbering row down, so that newly selected rows
        // are numbered top-down; each change runs selectboxClick.
        for (int k = 0; k < int(m_rowControls.size()); ++k)
            if (TCheckBox *check = m_rowControls.at(k).select; check->Checked() != select)
                check->setChecked(select);
    }
    RadioGroup1->setItemIndex(radioItemFor(m_chooser.selection()));
}
