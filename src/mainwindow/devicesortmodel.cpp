#include "devicesortmodel.h"

#include "devicetablemodel.h"

#include <QCollator>
#include <QLocale>

namespace norvex::regist {

DeviceSortModel::DeviceSortModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Rows move only on a header click.
    setDynamicSortFilter(false);
    setSortRole(DeviceTableModel::SortKeyRole);
}

DeviceSortModel::~DeviceSortModel() = default;

void DeviceSortModel::sort(int column, Qt::SortOrder order)
{
    QAbstractItemModel *source = sourceModel();
    const int rows = source ? source->rowCount() : 0;
    if (!source || column < 0 || column >= source->columnCount()) {
        QSortFilterProxyModel::sort(column, order);
        return;
    }
    // Each key is read once; the comparisons then work on numbers and collation keys.
    m_rank.assign(size_t(rows), 0);
    for (int row = 0; row < rowCount(); ++row)
        m_rank[size_t(mapToSource(index(row, 0)).row())] = row;
    m_numbers.assign(size_t(rows), 0);
    m_texts.clear();
    m_textKeys = false;
    QCollator collator { QLocale() };
    for (int row = 0; row < rows; ++row) {
        const QVariant key = source->index(row, column).data(sortRole());
        if (key.userType() == QMetaType::QString) {
            if (!m_textKeys) {
                m_textKeys = true;
                m_texts.reserve(size_t(rows));
            }
            m_texts.push_back(collator.sortKey(key.toString()));
        } else {
            m_numbers[size_t(row)] = key.toULongLong();
        }
    }
    if (m_textKeys && int(m_texts.size()) != rows) {
        // A column mixes texts and numbers: compare the numbers' texts too.
        m_texts.clear();
        for (int row = 0; row < rows; ++row)
            m_texts.push_back(collator.sortKey(source->index(row, column).data(sortRole()).toString()));
    }
    m_sorting = true;
    QSortFilterProxyModel::sort(column, order);
    m_sorting = false;
    m_numbers.clear();
    m_texts.clear();
    m_rank.clear();
}

bool DeviceSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int l = left.row();
    const int r = right.row();
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    if (!m_sorting) {
        // Outside a click (a new list): the list's own order, whichever way the last click went.
        return ascending ? l < r : l > r;
    }
    if (m_textKeys) {
        const int order = m_texts[size_t(l)].compare(m_texts[size_t(r)]);
        if (order != 0)
            return order < 0;
    } else if (m_numbers[size_t(l)] != m_numbers[size_t(r)]) {
        return m_numbers[size_t(l)] < m_numbers[size_t(r)];
    }
    // Equal keys keep their order: the caller reverses the comparison for a descending sort.
    return ascending ? m_rank[size_t(l)] < m_rank[size_t(r)] : m_rank[size_t(l)] > m_rank[size_t(r)];
}

QVariant DeviceSortModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == DeviceTableModel::IdColumn && role == Qt::DisplayRole)
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}

MAC DeviceSortModel::macAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return InvalidMac;
    return index(row, 0).data(DeviceTableModel::MacRole).value<MAC>();
}

int DeviceSortModel::rowOf(MAC mac) const
{
    const auto *devices = qobject_cast<const DeviceTableModel *>(sourceModel());
    if (!devices)
        return -1;
    const int sourceRow = devices->rowOf(mac);
    if (sourceRow < 0)
        return -1;
    return mapFromSource(devices->index(sourceRow, 0)).row();
}

} // namespace norvex::regist
