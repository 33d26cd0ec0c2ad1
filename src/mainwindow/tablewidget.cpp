/*
 * Handles the device table's mouse, keyboard and header input around three delegates that draw the
 * tick box, the IP link and the update button instead of cell widgets. Both press handlers first
 * ask takeCellPress; a taken press sets m_pressTaken, so move and release bypass the base table,
 * and the release counts as an update click only when it ends on the same enabled button. The
 * table toggles tick boxes itself, checking that the release lands on the pressed, user-checkable
 * index, and reports cellClicked and then checkCellClicked. Header clicks sort columns 2 to 7,
 * flipping a direction kept per column.
 */
#include "tablewidget.h"

#include "buttonsdelegate.h"
#include "checkdelegate.h"
#include "linkdelegate.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

namespace norvex::regist {

namespace {
// Starting widths in pixels, one per column in Column order; the last section then stretches to
// fill the rest.
constexpr int kInitialWidths[TableWidget::ColumnCount] = { 25, 25, 140, 125, 125, 60, 70, 125 };
} // namespace

TableWidget::TableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    // Every column's first header click sorts ascending.
    m_sortAscending.fill(true);
    setMouseTracking(true);
    setMinimumWidth(700);
    setColumnCount(ColumnCount);
    setFrameShape(QFrame::NoFrame);
    retranslateHeader();
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView{font: bold \"Microsoft YaHei \";font - size: 15px;}"));
    horizontalHeader()->setStretchLastSection(true);
    // The header font would otherwise hold the two narrow columns above 25 px.
    horizontalHeader()->setMinimumSectionSize(25);
    verticalHeader()->setDefaultSectionSize(26);
    verticalHeader()->setHidden(true);
    // Automatic sorting stays off; rows move only through onHeaderSectionClicked.
    setSortingEnabled(false);
    // Keyboard focus, so that the Menu key and the space bar reach the rows.
    setFocusPolicy(Qt::StrongFocus);
    for (int column = 0; column < ColumnCount; ++column)
        setColumnWidth(column, kInitialWidths[column]);

    // The delegates are children of the table and go with it.
    m_checkDelegate = new CheckDelegate(this);
    m_linkDelegate = new LinkDelegate(this);
    m_buttonsDelegate = new ButtonsDelegate(this);
    setItemDelegateForColumn(CheckColumn, m_checkDelegate);
    setItemDelegateForColumn(IpColumn, m_linkDelegate);
    setItemDelegateForColumn(InfoColumn, m_buttonsDelegate);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TableWidget::onHeaderSectionClicked);
}

TableWidget::~TableWidget() = default;

void TableWidget::retranslateHeader()
{
    setHorizontalHeaderLabels({ QStringLiteral("ID"), QString(), QObject::tr("AP Name"), QStringLiteral("IP"),
        QStringLiteral("MAC"), QObject::tr("Channel"), QObject::tr("Client"), QObject::tr("Device Info") });
}

QRect TableWidget::updateButtonRect(const QRect &cellRect)
{
    // The button filled its one-button row widget: 1 px side margins, at least 23 px high,
    // centred vertically.
    const int height = qMin(23, cellRect.height());
    // Example: a cell at (0, 0) sized 120 x 26 gives a 118 x 23 button at (1, 1): the height is
    // min(23, 26) = 23 and the top is 0 + (26 - 23) / 2 = 1.
    QRect rect = cellRect.adjusted(1, 0, -1, 0);
    rect.setTop(cellRect.top() + (cellRect.height() - height) / 2);
    rect.setHeight(height);
    return rect;
}

void TableWidget::onHeaderSectionClicked(int index)
{
    // The ID and tick-box columns never sort.
    if (index < NameColumn || index >= ColumnCount)
        return;
    const bool ascending = m_sortAscending[index];
    // Device Info sorts into two classes, rows showing text before rows showing the update
    // button, each in its present order; that holds for both directions.
    const Qt::SortOrder order = (index == InfoColumn || ascending) ? Qt::AscendingOrder : Qt::DescendingOrder;
    sortItems(index, order);
    // The next click on this column sorts the other way; other columns keep their own direction.
    m_sortAscending[index] = !ascending;
    emit sort();
}

bool TableWidget::isUserCheckable(const QModelIndex &index) const
{
    // A box toggles only if its item is checkable, enabled and actually holds a check state.
    const Qt::ItemFlags flags = model()->flags(index);
    return (flags & Qt::ItemIsUserCheckable) && (flags & Qt::ItemIsEnabled)
        && index.data(Qt::CheckStateRole).isValid();
}

bool TableWidget::isOverUpdateButton(const QModelIndex &index, const QPoint &pos) const
{
    // The hit area is computed with updateButtonRect from the cell's current visual rectangle.
    return index.isValid() && index.column() == InfoColumn && ButtonsDelegate::hasButton(index)
        && updateButtonRect(visualRect(index)).contains(pos);
}

void TableWidget::toggleCheck(int row)
{
    // A row without a tick-box item is left as it is.
    QTableWidgetItem *check = item(row, CheckColumn);
    if (!check)
        return;
    check->setCheckState(check->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TableWidget::updateInfoCell(int row)
{
    // -1 and rows that no longer exist are ignored, so callers may pass the previous row without
    // checking it.
    if (row >= 0 && row < rowCount())
        viewport()->update(visualRect(model()->index(row, InfoColumn)));
}

void TableWidget::setPressedButtonRow(int row)
{
    if (row == m_pressedButtonRow)
        return;
    // Both the old and the new row repaint, so the previous row loses its pressed look.
    const int old = m_pressedButtonRow;
    m_pressedButtonRow = row;
    updateInfoCell(old);
    updateInfoCell(row);
}

void TableWidget::setHoveredButtonRow(int row)
{
    if (row == m_hoveredButtonRow)
        return;
    const int old = m_hoveredButtonRow;
    m_hoveredButtonRow = row;
    updateInfoCell(old);
    updateInfoCell(row);
}

bool TableWidget::takeCellPress(QMouseEvent *event, bool doubleClick)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return false;
    const int row = index.row();
    const bool left = event->button() == Qt::LeftButton;
    // Every press on the IP cell is taken, a right press included, so the base table never handles
    // it.
    if (index.column() == IpColumn) {
        if (left) {
            setCurrentIndex(index);
            // The link rectangle is measured with the table's view options, placed on this cell.
            QStyleOptionViewItem option = viewOptions();
            option.rect = visualRect(index);
            // A double click is one more click on the cell, not a second browser window.
            if (!doubleClick && m_linkDelegate->linkRect(option, index).contains(event->pos())) {
                const QString ip = index.data(Qt::DisplayRole).toString();
                // The cell's text becomes the host of an http URL.
                QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ip));
            }
            // The base table never sees this press, so the click is reported here.
            emit cellClicked(row, IpColumn);
        }
        return true;
    }
    if (index.column() == InfoColumn) {
        if (!left)
            return true; // a right press does nothing here
        setCurrentIndex(index);
        // A press beside the button or on a disabled one counts as a plain click on the cell.
        if (isOverUpdateButton(index, event->pos()) && ButtonsDelegate::isButtonEnabled(index)) {
            // The click waits for the release; for now the button only looks pressed.
            m_pressIndex = index;
            setPressedButtonRow(row);
            return true;
        }
        emit cellClicked(row, InfoColumn);
        return true;
    }
    return false;
}

void TableWidget::mousePressEvent(QMouseEvent *event)
{
    // Each press starts clean: no taken press, no pressed index, no pressed button.
    m_pressTaken = false;
    m_pressIndex = QPersistentModelIndex();
    setPressedButtonRow(-1);
    if (takeCellPress(event, false)) {
        m_pressTaken = true;
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    // Remembered so the release can check that it ends on the same tick box.
    if (event->button() == Qt::LeftButton && index.column() == CheckColumn)
        m_pressIndex = index;
    QTableWidget::mousePressEvent(event);
}

void TableWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click.
    m_pressTaken = false;
    m_pressIndex = QPersistentModelIndex();
    setPressedButtonRow(-1);
    // With doubleClick true the link does not open again, but the update button can still be
    // pressed.
    if (takeCellPress(event, true)) {
        m_pressTaken = true;
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (event->button() == Qt::LeftButton && index.column() == CheckColumn)
        m_pressIndex = index;
    QTableWidget::mouseDoubleClickEvent(event);
}

void TableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (m_pressTaken) {
        // The press went to the link or the button: the table reports no click of its own.
        m_pressTaken = false;
        const int buttonRow = m_pressedButtonRow;
        // The update click fires only for a left release on the pressed index, still over the
        // button, with the button still enabled; a release elsewhere cancels it.
        const bool onButton = buttonRow >= 0 && event->button() == Qt::LeftButton && m_pressIndex.isValid()
            && index == m_pressIndex && isOverUpdateButton(index, event->pos())
            && ButtonsDelegate::isButtonEnabled(index);
        m_pressIndex = QPersistentModelIndex();
        // The pressed look is cleared before the signal is emitted.
        setPressedButtonRow(-1);
        if (onButton)
            emit updateButtonClicked(buttonRow);
        event->accept();
        return;
    }
    // A toggle needs a left release on the same tick box that was pressed, and the box must still
    // be user-checkable.
    const bool toggle = event->button() == Qt::LeftButton && index.isValid() && index.column() == CheckColumn
        && m_pressIndex.isValid() && index == m_pressIndex && isUserCheckable(index);
    m_pressIndex = QPersistentModelIndex();
    // With an invalid index the row is -1, but it is used only when toggle holds.
    const int row = index.row();
    // The state flips before the base release emits cellClicked, so handlers of that signal read
    // the new state.
    if (toggle)
        toggleCheck(row);
    // Emits cellClicked(row, 1): the window switches the form first, then counts the ticks.
    QTableWidget::mouseReleaseEvent(event);
    if (toggle)
        emit checkCellClicked(row);
}

void TableWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // Hover follows the mouse even during a taken press.
    setHoveredButtonRow(isOverUpdateButton(index, event->pos()) ? index.row() : -1);
    if (m_pressTaken) {
        // A held update button looks pressed only while the mouse stays on it.
        if (m_pressIndex.isValid())
            setPressedButtonRow(
                index == m_pressIndex && isOverUpdateButton(index, event->pos()) ? m_pressIndex.row() : -1);
        event->accept();
        return;
    }
    QTableWidget::mouseMoveEvent(event);
}

void TableWidget::leaveEvent(QEvent *event)
{
    setHoveredButtonRow(-1);
    QTableWidget::leaveEvent(event);
}

void TableWidget::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Space or Select with no modifiers on a current tick-box cell toggles it; any other key goes
    // to the base table.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && current.isValid()
        && current.column() == CheckColumn && event->modifiers() == Qt::NoModifier) {
        // Accepted even when the box cannot be toggled, so the base table does not act on the key
        // either.
        event->accept();
        if (!isUserCheckable(current))
            return;
        const int row = current.row();
        toggleCheck(row);
        // Same order as a mouse toggle: cellClicked first, then checkCellClicked.
        emit cellClicked(row, CheckColumn);
        emit checkCellClicked(row);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    int row = -1;
    QPoint globalPos;
    if (event->reason() == QContextMenuEvent::Mouse) {
        // Scroll areas hand context menu events over in viewport coordinates.
        row = rowAt(event->pos().y());
        globalPos = event->globalPos();
    } else {
        // From the keyboard the menu opens at the centre of the current cell, using column 0 when
        // no column is current.
        row = currentRow();
        if (row >= 0) {
            const int column = qMax(0, currentColumn());
            const QRect cell = visualRect(model()->index(row, column));
            globalPos = viewport()->mapToGlobal(cell.center());
        }
    }
    // With no row under the mouse, or no current row, the event is ignored and passes on.
    if (row < 0) {
        event->ignore();
        return;
    }
    event->accept();
    emit rowContextMenuRequested(row, globalPos);
}

} // namespace norvex::regist
