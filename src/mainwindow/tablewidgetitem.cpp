/*
 * Compares items by their Qt::UserRole value read as unsigned; missing or non-numeric data reads
 * 0, so such items sort first when ascending.
 */
#include "tablewidgetitem.h"

namespace norvex::regist {

TableWidgetItem::TableWidgetItem(const QString &text)
    : QTableWidgetItem(text, QTableWidgetItem::Type)
{
}

TableWidgetItem::~TableWidgetItem() = default;

bool TableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    const uint mine = data(Qt::UserRole).toUInt();
    const uint theirs = other.data(Qt::UserRole).toUInt();
    return mine < theirs;
}

} // namespace norvex::regist
