/*
 * Puts a sort model between the view and the caller's DeviceTableModel, and reports rows to the
 * window by MAC, never by view row. Mouse presses pass first through beginPress and takeCellPress,
 * which let the drawn IP link and update button take them before QTableView sees them.
 * mouseReleaseEvent then finishes whichever path the press began, through m_pressTaken and
 * m_pressIndex. m_quietCurrent counts the open scopes (mouse handlers, model resets, layout
 * changes) in which currentChanged stays silent, so currentDeviceChanged is left for keyboard
 * moves. Until setDeviceModel is called, m_devices is null and toggleCheck, retranslateHeader and
 * populateContextMenu do nothing.
 */
#include "devicetableview.h"

#include "ap.h"
#include "buttonsdelegate.h"
#include "checkdelegate.h"
#include "devicesortmodel.h"
#include "devicetablemodel.h"
#include "linkdelegate.h"
#include "mac.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

namespace norvex::regist {

namespace {

// kInitialWidths has eight entries, and m_sortAscending has eight flags indexed by column; a
// ColumnCount below eight fails to compile here, so the count and both arrays change together. The
// two 25 px widths match the minimum section size set in the constructor.
constexpr int kColumns = DeviceTableModel::ColumnCount;
constexpr int kInitialWidths[kColumns] = { 25, 25, 140, 125, 125, 60, 70, 125 };

// Holds the view's "no signal for this current-row change" while it lives.
class QuietCurrent
{
public:
    explicit QuietCurrent(int *counter)
        : m_counter(counter)
    {
        ++*m_counter;
    }
    ~QuietCurrent() { --*m_counter; }
    // Copies are deleted because each copy would decrement the counter once more in its
    // destructor, leaving it below where the scope began.
    QuietCurrent(const QuietCurrent &) = delete;
    QuietCurrent &operator=(const QuietCurrent &) = delete;

private:
    int *m_counter;
};

} // namespace

DeviceTableView::DeviceTableView(QWidget *parent)
    : QTableView(parent)
    , m_sortModel(new DeviceSortModel(this))
{
    m_sortAscending.fill(true);
    setMouseTracking(true);
    setMinimumWidth(700);
    setFrameShape(QFrame::NoFrame);
    setModel(m_sortModel);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView{font: bold \"Microsoft YaHei \";font - size: 15px;}"));
    horizontalHeader()->setStretchLastSection(true);
    // The header font would otherwise hold the two narrow columns above 25 px.
    horizontalHeader()->setMinimumSectionSize(25);
    verticalHeader()->setDefaultSectionSize(26);
    verticalHeader()->setHidden(true);
    // Qt's own header sorting stays off; onHeaderSectionClicked sorts instead, with a direction
    // kept per column.
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keyboard focus, so that the Menu key, the arrows and the space bar reach the rows.
    setFocusPolicy(Qt::StrongFocus);

    m_checkDelegate = new CheckDelegate(this);
    m_linkDelegate = new LinkDelegate(this);
    m_buttonsDelegate = new ButtonsDelegate(this);
    setItemDelegateForColumn(DeviceTableModel::CheckColumn, m_checkDelegate);
    setItemDelegateForColumn(DeviceTableModel::IpColumn, m_linkDelegate);
    setItemDelegateForColumn(DeviceTableModel::InfoColumn, m_buttonsDelegate);

    // A new list or a sort moves the current row without the user.
    connect(m_sortModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_quietCurrent; });
    // The begin and end signals come in pairs, so the counter returns to where it was; a sort
    // started inside a mouse handler stacks on that handler's QuietCurrent.
    connect(m_sortModel, &QAbstractItemModel::modelReset, this, [this] { --m_quietCurrent; });
    connect(m_sortModel, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { ++m_quietCurrent; });
    connect(m_sortModel, &QAbstractItemModel::layoutChanged, this, [this] { --m_quietCurrent; });
    connect(this, &QAbstractItemView::clicked, this, &DeviceTableView::onCellClicked);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DeviceTableView::onHeaderSectionClicked);
    horizontalHeader()->viewport()->installEventFilter(this);
}

DeviceTableView::~DeviceTableView() = default;

void DeviceTableView::setDeviceModel(DeviceTableModel *devices)
{
    m_devices = devices;
    m_sortModel->setSourceModel(devices);
    for (int column = 0; column < kColumns; ++column)
        setColumnWidth(column, kInitialWidths[column]);
}

MAC DeviceTableView::macAt(int row) const
{
    return m_sortModel->macAt(row);
}

int DeviceTableView::rowOf(MAC mac) const
{
    return m_sortModel->rowOf(mac);
}

void DeviceTableView::retranslateHeader()
{
    if (m_devices)
        m_devices->retranslate();
}

// Example: a cell at top 100, 26 px high, gives height min(23, 26) = 23 and top 100 + (26 - 23) /
// 2 = 101. The button then spans 101 to 123, one pixel in from each side, and a cell under 23 px
// gets a button of its full height.
QRect DeviceTableView::updateButtonRect(const QRect &cellRect)
{
    // The button filled its one-button row widget: 1 px side margins, at least 23 px high,
    // centred vertically.
    const int height = qMin(23, cellRect.height());
    QRect rect = cellRect.adjusted(1, 0, -1, 0);
    rect.setTop(cellRect.top() + (cellRect.height() - height) / 2);
    rect.setHeight(height);
    return rect;
}

// Clicks on columns before NameColumn do nothing. After sorting, each click flips that column's
// flag, so clicks on one header alternate ascending, descending, ascending; the Info column always
// sorts ascending, yet its flag still flips.
void DeviceTableView::onHeaderSectionClicked(int index)
{
    if (index < DeviceTableModel::NameColumn || index >= kColumns)
        return;
    const bool ascending = m_sortAscending[size_t(index)];
    // Device Info sorts into two classes, rows showing text before rows showing the update
    // button, each in its present order; that holds for both directions.
    const Qt::SortOrder order
        = (index == DeviceTableModel::InfoColumn || ascending) ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_sortModel->sort(index, order);
    m_sortAscending[size_t(index)] = !ascending;
    emit sort();
}

void DeviceTableView::onCellClicked(const QModelIndex &index)
{
    if (index.isValid())
        emit cellClicked(macAt(index.row()), index.column());
}

// The hit area is the rect from updateButtonRect, the same one the button is drawn in, and only
// cells for which ButtonsDelegate::hasButton holds have one.
bool DeviceTableView::isOverUpdateButton(const QModelIndex &index, const QPoint &pos) const
{
    return index.isValid() && index.column() == DeviceTableModel::InfoColumn
        && ButtonsDelegate::hasButton(index) && updateButtonRect(visualRect(index)).contains(pos);
}

// The view row is mapped through the sort model to the source row, because toggleChecked works on
// source rows; its result says whether the tick changed.
bool DeviceTableView::toggleCheck(int row)
{
    if (!m_devices)
        return false;
    const QModelIndex source
        = m_sortModel->mapToSource(m_sortModel->index(row, DeviceTableModel::CheckColumn));
    return m_devices->toggleChecked(source.row());
}

// Rows out of range, -1 among them, are skipped, so the setters below may pass -1 for no row.
void DeviceTableView::updateInfoCell(int row)
{
    if (row >= 0 && row < model()->rowCount())
        viewport()->update(visualRect(model()->index(row, DeviceTableModel::InfoColumn)));
}

// Both the old and the new row are repainted, so one button loses its pressed look as the other
// gains it.
void DeviceTableView::setPressedButtonRow(int row)
{
    if (row == m_pressedButtonRow)
        return;
    const int old = m_pressedButtonRow;
    m_pressedButtonRow = row;
    updateInfoCell(old);
    updateInfoCell(row);
}

void DeviceTableView::setHoveredButtonRow(int row)
{
    if (row == m_hoveredButtonRow)
        return;
    const int old = m_hoveredButtonRow;
    m_hoveredButtonRow = row;
    updateInfoCell(old);
    updateInfoCell(row);
}

// Any press on the IP column is taken, a right one with no effect. A left one there makes the cell
// current, opens the link only when the text is hit, and reports the cell at once. On the Info
// column, a left press on an enabled button is only remembered, and its click waits for the
// release; elsewhere in that cell the press is reported at once. Other columns return false, and
// the table handles them.
bool DeviceTableView::takeCellPress(QMouseEvent *event, bool doubleClick)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return false;
    const int row = index.row();
    const bool left = event->button() == Qt::LeftButton;
    if (index.column() == DeviceTableModel::IpColumn) {
        if (left) {
            setCurrentIndex(index);
            // The option gets the cell's rect so that linkRect centres the text where paint drew
            // it.
            QStyleOptionViewItem option = viewOptions();
            option.rect = visualRect(index);
            // A double click is one more click on the cell, not a second browser window.
            if (!doubleClick && m_linkDelegate->linkRect(option, index).contains(event->pos())) {
                const QString ip = index.data(Qt::DisplayRole).toString();
                QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ip));
            }
            emit cellClicked(macAt(row), DeviceTableModel::IpColumn);
        }
        return true;
    }
    if (index.column() == DeviceTableModel::InfoColumn) {
        if (!left)
            return true; // a right press does nothing here
        setCurrentIndex(index);
        if (isOverUpdateButton(index, event->pos()) && ButtonsDelegate::isButtonEnabled(index)) {
            m_pressIndex = index;
            setPressedButtonRow(row);
            return true;
        }
        emit cellClicked(macAt(row), DeviceTableModel::InfoColumn);
        return true;
    }
    return false;
}

bool DeviceTableView::beginPress(QMouseEvent *event, bool doubleClick)
{
    // Press state is cleared first, so nothing from an earlier press carries into this one.
    m_pressTaken = false;
    m_pressIndex = QPersistentModelIndex();
    setPressedButtonRow(-1);
    if (takeCellPress(event, doubleClick)) {
        m_pressTaken = true;
        event->accept();
        return true;
    }
    const QModelIndex index = indexAt(event->pos());
    // A left press on a tick box is remembered, so that the release toggles only when it lands on
    // the same cell.
    if (event->button() == Qt::LeftButton && index.column() == DeviceTableModel::CheckColumn)
        m_pressIndex = index;
    return false;
}

void DeviceTableView::mousePressEvent(QMouseEvent *event)
{
    // The base handler moves the current row on a press; that move is reported as a click, not as
    // currentDeviceChanged.
    const QuietCurrent quiet(&m_quietCurrent);
    if (!beginPress(event, false))
        QTableView::mousePressEvent(event);
}

void DeviceTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click.
    const QuietCurrent quiet(&m_quietCurrent);
    if (!beginPress(event, true))
        QTableView::mouseDoubleClickEvent(event);
}

void DeviceTableView::mouseReleaseEvent(QMouseEvent *event)
{
    const QuietCurrent quiet(&m_quietCurrent);
    const QModelIndex index = indexAt(event->pos());
    if (m_pressTaken) {
        // The press went to the link or the button: the table reports no click of its own.
        m_pressTaken = false;
        // The row is read before setPressedButtonRow(-1) resets it. The click counts only when the
        // left button is released on the same cell, over the button, with the button still
        // enabled; otherwise the press is dropped with no signal.
        const int buttonRow = m_pressedButtonRow;
        const bool onButton = buttonRow >= 0 && event->button() == Qt::LeftButton && m_pressIndex.isValid()
            && index == m_pressIndex && isOverUpdateButton(index, event->pos())
            && ButtonsDelegate::isButtonEnabled(index);
        m_pressIndex = QPersistentModelIndex();
        setPressedButtonRow(-1);
        if (onButton)
            emit updateButtonClicked(macAt(buttonRow));
        event->accept();
        return;
    }
    const bool onBox = event->button() == Qt::LeftButton && index.isValid()
        && index.column() == DeviceTableModel::CheckColumn && m_pressIndex.isValid() && index == m_pressIndex;
    m_pressIndex = QPersistentModelIndex();
    const MAC mac = macAt(index.row());
    // The MAC and the toggle come before the base handler, so the tick has already changed when
    // cellClicked is emitted, and checkCellClicked follows it.
    const bool toggled = onBox && toggleCheck(index.row());
    // Emits cellClicked(mac, 1): the window switches the form first, then counts the ticks.
    QTableView::mouseReleaseEvent(event);
    if (toggled)
        emit checkCellClicked(mac);
}

void DeviceTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QuietCurrent quiet(&m_quietCurrent);
    const QModelIndex index = indexAt(event->pos());
    // Hover follows the mouse even with no button down, since the constructor turns mouse tracking
    // on.
    setHoveredButtonRow(isOverUpdateButton(index, event->pos()) ? index.row() : -1);
    if (m_pressTaken) {
        // A held update button looks pressed only while the mouse stays on it.
        if (m_pressIndex.isValid())
            setPressedButtonRow(
                index == m_pressIndex && isOverUpdateButton(index, event->pos()) ? m_pressIndex.row() : -1);
        // While the link or button holds the press, the base handler is skipped, so dragging does
        // not change the selection.
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void DeviceTableView::leaveEvent(QEvent *event)
{
    setHoveredButtonRow(-1);
    QTableView::leaveEvent(event);
}

void DeviceTableView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Space or Select toggles the current tick box only with no modifiers, emitting cellClicked
    // and then checkCellClicked, the order a mouse click gives. The key is accepted even when the
    // toggle fails, and then nothing is emitted.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && current.isValid()
        && current.column() == DeviceTableModel::CheckColumn && event->modifiers() == Qt::NoModifier) {
        event->accept();
        const int row = current.row();
        const MAC mac = macAt(row);
        if (!toggleCheck(row))
            return;
        emit cellClicked(mac, DeviceTableModel::CheckColumn);
        emit checkCellClicked(mac);
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DeviceTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_headerPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerPressed = false;
    }
    return QTableView::eventFilter(watched, event);
}

void DeviceTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A current row that appears (the table gets the focus, a new list) is no move.
    if (m_quietCurrent > 0 || m_headerPressed || !current.isValid() || !previous.isValid())
        return;
    // A move between columns of one row is no change of device.
    if (previous.row() == current.row())
        return;
    emit currentDeviceChanged(macAt(current.row()));
}

void DeviceTableView::contextMenuEvent(QContextMenuEvent *event)
{
    int row = -1;
    QPoint globalPos;
    if (event->reason() == QContextMenuEvent::Mouse) {
        // Scroll areas hand context menu events over in viewport coordinates.
        row = rowAt(event->pos().y());
        globalPos = event->globalPos();
    } else {
        row = currentIndex().row();
        if (row >= 0) {
            // A current index with no column counts as column 0, so the menu opens at a cell's
            // centre.
            const int column = qMax(0, currentIndex().column());
            const QRect cell = visualRect(model()->index(row, column));
            globalPos = viewport()->mapToGlobal(cell.center());
        }
    }
    const MAC mac = macAt(row);
    // With no device under the request, the event is ignored and left to the parent widget.
    if (mac == InvalidMac) {
        event->ignore();
        return;
    }
    event->accept();
    emit rowContextMenuRequested(mac, globalPos);
}

// The device is looked up by MAC in the source model, so sorting does not matter. Operations
// appear only where the device takes them and are disabled, not hidden, unless its status is Idle
// and it is stable; choosing one emits the view's signal.
void DeviceTableView::populateContextMenu(QMenu *menu, MAC mac)
{
    const int source = m_devices ? m_devices->rowOf(mac) : -1;
    if (source < 0)
        return;
    const QSharedPointer<AP> ap = m_devices->apAt(source);
    const APInfo info = ap->info();
    const bool idle = ap->status() == Idle && ap->isStable();
    if (m_devices->hasUpdateButton(mac)) {
        QAction *update = menu->addAction(QObject::tr("Update Firmware"));
        update->setEnabled(idle);
        connect(update, &QAction::triggered, this, [this, mac] { emit updateButtonClicked(mac); });
    }
    // Reboot and restore only where a batch would send them too.
    if (m_devices->acceptsRebootAndRestore(mac)) {
        QAction *reboot = menu->addAction(QObject::tr("Reboot Device"));
        reboot->setEnabled(idle);
        connect(reboot, &QAction::triggered, this, [this, mac] { emit rebootRequested(mac); });
        QAction *reset = menu->addAction(QObject::tr("Restore Factory"));
        reset->setEnabled(idle);
        connect(reset, &QAction::triggered, this, [this, mac] { emit resetRequested(mac); });
    }
    menu->addSeparator();
    // The IP and MAC texts are copied out now, and the last three actions use the menu as their
    // context, so those connections end with the menu.
    const QString ip = info.ip;
    const QString macText = macToString(info.mac);
    QAction *open = menu->addAction(QObject::tr("Open web page"));
    connect(open, &QAction::triggered, menu,
        [ip] { QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ip)); });
    QAction *copyMac = menu->addAction(QObject::tr("Copy MAC"));
    connect(
        copyMac, &QAction::triggered, menu, [macText] { QGuiApplication::clipboard()->setText(macText); });
    QAction *copyIp = menu->addAction(QObject::tr("Copy IP"));
    connect(copyIp, &QAction::triggered, menu, [ip] { QGuiApplication::clipboard()->setText(ip); });
}

} // namespace norvex::regist
