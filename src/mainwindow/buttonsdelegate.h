#pragma once

#include <QStyledItemDelegate>

#include <memory>

class QPushButton;

namespace norvex::regist {

// Draws the Device Info cell (column 7): the item's text, and over it the update button on
// rows that offer one (the cell carries DeviceTableModel::UpdateButtonTextRole
// and UpdateButtonEnabledRole). The view turns a click on the button into updateButtonClicked
// and a press elsewhere in the cell into cellClicked(mac, 7).
class ButtonsDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ButtonsDelegate(QObject *parent = nullptr);
    ~ButtonsDelegate() override;

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    static bool hasButton(const QModelIndex &index);
    static bool isButtonEnabled(const QModelIndex &index);

private:
    // Never shown: it lets the style sheet's QPushButton rules apply to the drawn button.
    std::unique_ptr<QPushButton> m_prototype;
};

} // namespace norvex::regist
