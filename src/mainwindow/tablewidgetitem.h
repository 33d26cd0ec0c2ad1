#pragma once

#include <QTableWidgetItem>

namespace norvex::regist {

// A table item that sorts by the unsigned number in its user-role data (missing or
// non-numeric data counts as 0), so that IP addresses and channels sort by value.
class TableWidgetItem : public QTableWidgetItem
{
public:
    explicit TableWidgetItem(const QString &text = QString());
    ~TableWidgetItem() override;

    bool operator<(const QTableWidgetItem &other) const override;
};

} // namespace norvex::regist
