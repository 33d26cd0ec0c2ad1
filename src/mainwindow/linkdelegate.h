#pragma once

#include <QStyledItemDelegate>

namespace norvex::regist {

// Draws the IP cell (column 3) as a link: the item's text, centred, underlined, in the
// palette's link colour. A left press on the cell is the table's: it opens "http://" + IP
// when it hits the text and reports cellClicked(row, 3).
class LinkDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit LinkDelegate(QObject *parent = nullptr);
    ~LinkDelegate() override;

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where the link text is drawn inside option.rect.
    QRect linkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    void initLinkOption(QStyleOptionViewItem *option, const QModelIndex &index) const;
};

} // namespace norvex::regist
