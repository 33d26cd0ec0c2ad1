#pragma once

#include <QStyledItemDelegate>

#include <memory>

class QCheckBox;

namespace norvex::regist {

// Draws the row's tick box centred in column 1, with the check box look of the application
// style sheet; greyed while the item is not user-checkable. The table does the toggling.
class CheckDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CheckDelegate(QObject *parent = nullptr);
    ~CheckDelegate() override;

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Clicks and keys are handled by the table, so the default toggle never runs twice.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    // Never shown: it lets the style sheet's QCheckBox rules apply to the drawn indicator.
    std::unique_ptr<QCheckBox> m_prototype;
};

} // namespace norvex::regist
