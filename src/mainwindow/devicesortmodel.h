#pragma once

#include "aptypes.h"

#include <QCollatorSortKey>
#include <QSortFilterProxyModel>

#include <vector>

namespace norvex::regist {

// The device table's order: the rows of a DeviceTableModel, sorted by one header click at a
// time and otherwise left as they are (a status change moves no row; a new list comes in the
// list's own order). Numbers sort by value, texts as the desktop's language orders them; rows
// with equal keys keep the order they had before the click, in both directions. The ID column
// numbers the rows from the top, whatever their order.
class DeviceSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit DeviceSortModel(QObject *parent = nullptr);
    ~DeviceSortModel() override;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The device shown in a row, or InvalidMac; the row showing a device, or -1.
    MAC macAt(int row) const;
    int rowOf(MAC mac) const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // The keys of the sort in progress, by source row (empty outside sort()).
    std::vector<quint64> m_numbers;
    std::vector<QCollatorSortKey> m_texts;
    std::vector<int> m_rank; // position before the click
    bool m_sorting = false;
    bool m_textKeys = false;
};

} // namespace norvex::regist
