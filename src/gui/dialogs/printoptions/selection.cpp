// Selection rules of the column chooser. They keep, after every handler:
// a select box is checked exactly when its row's order edit holds a number;
// the numbers are 1..m without gaps or repeats; a row's sum and average boxes
// are enabled exactly when the row is selected and never both checked; and the
// radio group shows Select All, UnSelect All or neither as the rows stand.
// All state is in the rows box's controls, found by kind, Tag and the row
// suffix that ends their names.

#include "printoptions.h"

#include <algorithm>

using namespace Tabulon;

namespace {

enum class SelectState { All, None, Some };

// Select boxes are the check boxes with Tag 0, the numbering row's included.
SelectState selectState(const ControlContainer *box)
{
    bool all = true;
    bool none = true;
    for (int i = box->controlCount() - 1; i >= 0; --i) {
        if (auto *check = box->controls(i)->as<TCheckBox>(); check && check->Tag() == 0) {
            if (check->Checked())
                none = false;
            else
                all = false;
        }
    }
    return all ? SelectState::All : none ? SelectState::None : SelectState::Some;
}

int radioItemFor(SelectState state)
{
    switch (state) {
    case SelectState::All: return 0;
    case SelectState::None: return 1;
    case SelectState::Some: break;
    }
    return -1;
}

// Names are compared by their last three characters in every walk; this is
// the cheap form of QString::endsWith for it.
bool endsWith(const QString &name, const QString &suffix)
{
    const qsizetype n = suffix.size();
    return name.size() >= n && std::equal(name.end() - n, name.end(), suffix.begin());
}

QString nameOf(QObject *sender)
{
    return sender ? sender->objectName() : QString();
}

bool senderChecked(QObject *sender)
{
    const auto *check = qobject_cast<const QAbstractButton *>(sender);
    return check && check->isChecked();
}

} // namespace

void Tprintoptions::selectboxClick(QObject *sender)
{
    // Setting the group may run RadioGroup1Click nested; with every row (or
    // none) selected it finds nothing to change.
    RadioGroup1->setItemIndex(radioItemFor(selectState(ScrollBox1)));

    int highest = 0;
    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        if (auto *edit = ScrollBox1->controls(i)->as<TEdit>(); edit && !edit->Text().isEmpty())
            highest = std::max(highest, ui::strToInt(edit->Text()));
    }

    const QString suffix = nameOf(sender).right(3);
    const bool checked = senderChecked(sender);

    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        TControl *c = ScrollBox1->controls(i);
        if (auto *edit = c->as<TEdit>(); edit && endsWith(edit->name(), suffix)) {
            if (checked) {
                edit->setText(QString::number(highest + 1));
            } else {
                const QString removed = edit->Text();
                edit->setText(QString());
                closeOrderGap(removed);
            }
        } else if (auto *total = c->as<TCheckBox>(); total && total->Tag() == 1 && endsWith(total->name(), suffix)) {
            // A deselected row's totals are greyed with their ticks kept.
            total->setEnabled(checked);
        }
    }
    // Whether the chosen columns still fit the page is told once the burst of changes is over.
    scheduleFitNotice();
}

void Tprintoptions::closeOrderGap(const QString &removed)
{
    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        auto *edit = ScrollBox1->controls(i)->as<TEdit>();
        if (!edit || edit->Text().isEmpty())
            continue;
        const int v = ui::strToInt(edit->Text().trimmed());
        const int r = ui::strToInt(removed.trimmed());
        if (r < v)
            edit->setText(QString::number(v - 1));
    }
}

void Tprintoptions::sumavgboxClick(QObject *sender)
{
    const QString name = nameOf(sender);
    const QString suffix = name.right(3);
    const QString kind = name.left(3); // "che" for sum boxes, "avr" for average boxes
    const bool checked = senderChecked(sender);

    for (int i = ScrollBox1->controlCount() - 1; i >= 0; --i) {
        auto *box = ScrollBox1->controls(i)->as<TCheckBox>();
        if (!box || box->Tag() != 1)
            continue;
        const QString &boxName = box->name();
        if (QStringView(boxName).left(3) == kind)
            continue;
        // Unchecking the partner runs this handler for it, which then has nothing to do.
        if (endsWith(boxName, suffix) && checked && box->Checked())
            box->setChecked(false);
    }
}

void Tprintoptions::RadioGroup1Click(QObject *sender)
{
    Q_UNUSED(sender);
    const int item = RadioGroup1->ItemIndex();
    if (item == 0 || item == 1) {
        const bool select = item == 0;
        // Upwards, so that newly selected rows are numbered top-down.
        for (int i = 0; i < ScrollBox1->controlCount(); ++i) {
            if (auto *check = ScrollBox1->controls(i)->as<TCheckBox>();
                check && check->Tag() == 0 && check->Checked() != select)
                check->setChecked(select);
        }
    }
    RadioGroup1->setItemIndex(radioItemFor(selectState(ScrollBox1)));
}
