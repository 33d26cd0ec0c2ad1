#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableWidget>

#include <array>

namespace norvex::regist {

class ButtonsDelegate;
class CheckDelegate;
class LinkDelegate;

// The device table: eight columns, sorted by header clicks (each sortable column remembers
// its own direction), no widgets in its cells. Three delegates, made once per table, draw
// the tick box (column 1), the IP link (column 3) and the update button (column 7); the
// table turns presses on them into its own signals, which the row objects filter by row.
class TableWidget : public QTableWidget
{
    Q_OBJECT

public:
    enum Column : int {
        IdColumn = 0,
        CheckColumn = 1,
        NameColumn = 2,
        IpColumn = 3,
        MacColumn = 4,
        ChannelColumn = 5,
        ClientColumn = 6,
        InfoColumn = 7,
        ColumnCount = 8,
    };

    // Extra data of the column 7 item of a row that offers the update button.
    enum ItemRole : int {
        UpdateButtonTextRole = Qt::UserRole + 1, // QString; absent on rows without a button
        UpdateButtonEnabledRole = Qt::UserRole + 2, // bool
    };

    explicit TableWidget(QWidget *parent = nullptr);
    ~TableWidget() override;

    // Sets the header labels again in the current language.
    void retranslateHeader();

    // The row whose update button is held down by the mouse, or -1; the one under the mouse.
    int pressedButtonRow() const { return m_pressedButtonRow; }
    int hoveredButtonRow() const { return m_hoveredButtonRow; }

    // Where the update button of the cell at rect is drawn and hit.
    static QRect updateButtonRect(const QRect &cellRect);

signals:
    void sort();
    // Right click or the Menu key on a row.
    void rowContextMenuRequested(int row, QPoint globalPos);
    // The user toggled the tick box of row (after cellClicked(row, 1)).
    void checkCellClicked(int row);
    // The user clicked the update button of row.
    void updateButtonClicked(int row);

private slots:
    void onHeaderSectionClicked(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Presses on the IP and Device Info cells belong to the drawn link and button, as they
    // did to the widgets these cells used to hold. True when the press was taken.
    bool takeCellPress(QMouseEvent *event, bool doubleClick);
    bool isOverUpdateButton(const QModelIndex &index, const QPoint &pos) const;
    bool isUserCheckable(const QModelIndex &index) const;
    void toggleCheck(int row);
    void setPressedButtonRow(int row);
    void setHoveredButtonRow(int row);
    void updateInfoCell(int row);

    std::array<bool, ColumnCount> m_sortAscending;
    CheckDelegate *m_checkDelegate = nullptr;
    LinkDelegate *m_linkDelegate = nullptr;
    ButtonsDelegate *m_buttonsDelegate = nullptr;
    QPersistentModelIndex m_pressIndex;
    bool m_pressTaken = false;
    int m_pressedButtonRow = -1;
    int m_hoveredButtonRow = -1;
};

} // namespace norvex::regist
