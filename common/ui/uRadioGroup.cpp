/*
 * Keeps a column of radio buttons whose ids in the button group equal their positions in the item
 * list. setItems adds and removes buttons only at the end, so the ids run from 0 without gaps and
 * the other methods can use them as indexes. Choices made by click or by setItemIndex reach
 * itemIndexChanged through the group's toggle signal.
 */
#include "uRadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), Fgroup(new QButtonGroup(this)), Flayout(new QVBoxLayout(this))
{
    Fgroup->setExclusive(true);
    // Moving from item 0 to 2 toggles both buttons; only the checked one passes, so a single
    // signal with 2 goes out.
    connect(Fgroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
}

QStringList TRadioGroup::items() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result << button(i)->text();
    return result;
}

void TRadioGroup::setItems(const QStringList& items)
{
    // Read before the removals, since deleting the checked button leaves the group with no choice.
    const int chosen = itemIndex();
    while (count() > items.size()) {
        QRadioButton* last = button(count() - 1);
        Fgroup->removeButton(last);
        delete last;
    }
    for (int i = 0; i < items.size(); ++i) {
        QRadioButton* radio = button(i);
        if (!radio) {
            radio = new QRadioButton(this);
            Fgroup->addButton(radio, i);
            Flayout->addWidget(radio);
        }
        radio->setText(items.at(i));
    }
    // With index 4 chosen and three items left, the choice moves to 2, the last one.
    if (chosen >= count())
        setItemIndex(count() - 1);
}

int TRadioGroup::itemIndex() const
{
    return Fgroup->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (index == itemIndex())
        return;
    if (index < 0 || index >= count()) {
        // An exclusive group keeps one button checked; lift that for the moment of clearing.
        Fgroup->setExclusive(false);
        if (QAbstractButton* checked = Fgroup->checkedButton())
            checked->setChecked(false);
        Fgroup->setExclusive(true);
        // The toggle handler ignores unchecking, so clearing is announced here.
        emit itemIndexChanged(-1);
        return;
    }
    button(index)->setChecked(true);
}

QRadioButton* TRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton*>(Fgroup->button(index));
}

int TRadioGroup::count() const
{
    return int(Fgroup->buttons().size());
}
