#pragma once
// A titled group of radio buttons built from a list of item texts, one of which is chosen
// (itemIndex, -1 for none). Replacing the items keeps the chosen index while it still exists.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)

public:
    explicit TRadioGroup(const QString& title = QString(), QWidget* parent = nullptr);

    QStringList items() const;
    void setItems(const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* button(int index) const;
    int count() const;

signals:
    // The user or the program chose another item.
    void itemIndexChanged(int index);

private:
    QButtonGroup* Fgroup;
    QVBoxLayout* Flayout;
};
