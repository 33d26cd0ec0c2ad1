/*
 * Draws a check-state cell in two passes. First the style draws the item background, with its own
 * indicator and text removed. Then a check box indicator is drawn centred in the cell, sized and
 * styled through a hidden QCheckBox so it follows that widget's style rules. Cells with no check
 * state get only the background.
 */
#include "checkdelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>

namespace norvex::regist {

CheckDelegate::CheckDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_prototype(std::make_unique<QCheckBox>())
{
    m_prototype->setAttribute(Qt::WA_DontShowOnScreen);
}

CheckDelegate::~CheckDelegate() = default;

void CheckDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QVariant state = index.data(Qt::CheckStateRole);
    // Without clearing the indicator flag and the text, the base drawing would add a second box
    // and a label beside the centred one.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    const QWidget *widget = option.widget;
    // The view's style, or the application's when the cell is drawn with no widget.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!state.isValid())
        return;

    m_prototype->ensurePolished();
    QStyle *boxStyle = m_prototype->style();
    QStyleOptionButton box;
    box.initFrom(m_prototype.get());
    const int w = boxStyle->pixelMetric(QStyle::PM_IndicatorWidth, &box, m_prototype.get());
    const int h = boxStyle->pixelMetric(QStyle::PM_IndicatorHeight, &box, m_prototype.get());
    // The indicator's own width and height, centred in the full cell rect and mirrored with the
    // layout direction.
    box.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, QSize(w, h), option.rect);
    box.state = QStyle::State_None;
    // Without State_Enabled the style draws the box greyed.
    if (index.flags() & Qt::ItemIsUserCheckable)
        box.state |= QStyle::State_Enabled;
    // Only Qt::Checked draws as on; PartiallyChecked is drawn as off.
    box.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    boxStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_prototype.get());
}

bool CheckDelegate::editorEvent(
    QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &)
{
    return false;
}

} // namespace norvex::regist
