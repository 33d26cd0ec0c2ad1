/*
 * Paints an update button over the Device Info cell by having the style draw a push button. Font
 * and style come from a hidden QPushButton. Text and enabled state come from the model's roles,
 * and hover and press come from the DeviceTableView that draws the cell. The delegate handles no
 * clicks itself.
 */
#include "buttonsdelegate.h"

#include "devicetablemodel.h"
#include "devicetableview.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

namespace norvex::regist {

ButtonsDelegate::ButtonsDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_prototype(std::make_unique<QPushButton>())
{
    m_prototype->setAttribute(Qt::WA_DontShowOnScreen);
    m_prototype->setMinimumSize(60, 23);
}

ButtonsDelegate::~ButtonsDelegate() = default;

bool ButtonsDelegate::hasButton(const QModelIndex &index)
{
    // The model returns a valid text only in the Device Info column of a row that has a button, so
    // a valid value marks a button cell.
    return index.data(DeviceTableModel::UpdateButtonTextRole).isValid();
}

bool ButtonsDelegate::isButtonEnabled(const QModelIndex &index)
{
    return index.data(DeviceTableModel::UpdateButtonEnabledRole).toBool();
}

void ButtonsDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base paint draws the cell first; on a button row the model's display text is empty, so
    // only the button shows over it.
    QStyledItemDelegate::paint(painter, option, index);
    if (!hasButton(index))
        return;

    // Polishing applies the style sheet to the prototype before its font and style are read.
    m_prototype->ensurePolished();
    QStyleOptionButton button;
    button.initFrom(m_prototype.get());
    button.rect = DeviceTableView::updateButtonRect(option.rect);
    button.text = index.data(DeviceTableModel::UpdateButtonTextRole).toString();
    button.state = QStyle::State_None;
    // Hover and press are read from the view; under any other view the button is never hovered or
    // sunken, only raised.
    const auto *table = qobject_cast<const DeviceTableView *>(option.widget);
    // A disabled button never shows hover, even under the cursor.
    if (isButtonEnabled(index)) {
        button.state |= QStyle::State_Enabled;
        if (table && table->hoveredButtonRow() == index.row())
            button.state |= QStyle::State_MouseOver;
    }
    if (table && table->pressedButtonRow() == index.row())
        button.state |= QStyle::State_Sunken;
    else
        button.state |= QStyle::State_Raised;

    painter->save();
    painter->setFont(m_prototype->font());
    m_prototype->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_prototype.get());
    painter->restore();
}

bool ButtonsDelegate::editorEvent(
    QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &)
{
    // Returning false leaves every mouse and key event to the view.
    return false;
}

} // namespace norvex::regist
