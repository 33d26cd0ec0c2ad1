/*
 * Paints the IP column as a centred, underlined link in the palette's link colour, and tells the
 * view where that text lies; paint and linkRect share initLinkOption, so the hit area matches what
 * is drawn.
 */
#include "linkdelegate.h"

#include <QApplication>
#include <QPainter>

namespace norvex::regist {

LinkDelegate::LinkDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

LinkDelegate::~LinkDelegate() = default;

void LinkDelegate::initLinkOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    initStyleOption(option, index);
    option->font.setUnderline(true);
    // The metrics are rebuilt after underlining, so linkRect measures the font that is actually
    // drawn.
    option->fontMetrics = QFontMetrics(option->font);
    option->displayAlignment = Qt::AlignCenter;
    const QColor link = option->palette.color(QPalette::Link);
    option->palette.setColor(QPalette::Text, link);
}

void LinkDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initLinkOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

// Every event is refused, so the view's own press handlers deal with the link.
bool LinkDelegate::editorEvent(
    QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &)
{
    return false;
}

QRect LinkDelegate::linkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initLinkOption(&opt, index);
    // The text's advance and the line height make a box, centred in the cell as the text is drawn.
    const QSize size(opt.fontMetrics.horizontalAdvance(opt.text), opt.fontMetrics.height());
    return QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, option.rect);
}

} // namespace norvex::regist
