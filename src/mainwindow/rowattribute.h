#pragma once

#include "ap.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class QMenu;
class QTableWidget;
class QTableWidgetItem;

namespace norvex::regist {

// The IP text as a number: the "."-separated parts read as decimal (non-numbers count 0),
// each step value * 256 + part, wrapping at 32 bits.
quint32 ipToUInt(const QString &ip);

// One device's row of the device table. Fills the eight cells, mirrors the AP's status and
// action results into them, and turns the row's clicks into signals carrying the AP's MAC.
// The table owns every item; the row object owns nothing but its reference to the AP.
class RowAttribute : public QObject
{
    Q_OBJECT

public:
    RowAttribute(QTableWidget *table, const QSharedPointer<AP> &ap, const int &row, bool latestFirmware,
        QObject *parent = nullptr);
    ~RowAttribute() override;

    MAC mac() const;
    bool isChecked() const;
    // Ticks only an enabled box of a stable device; a busy device's box is always cleared.
    void setChecked(bool checked);
    bool isApStable() const;
    bool isJsonProtocol() const;
    // Button and channel texts again in the current language.
    void retranslate();
    // The row moved (after sorting): its ID cell shows row + 1.
    void setRow(int row);
    int row() const { return m_row; }
    // The row shows the update button (not a JSON device on the newest firmware).
    bool hasUpdateButton() const { return m_hasUpdateButton; }
    // The check of the device's last upgrade ("Upgraded to svn N", ...), shown in the row's
    // tooltip with the last result; empty clears it.
    void setUpgradeCheck(const QString &text);
    QString upgradeCheck() const { return m_upgradeCheck; }
    // The row's operations, then "Open web page", "Copy MAC" and "Copy IP".
    void populateContextMenu(QMenu *menu);

signals:
    void rowResetButtonClicked(norvex::regist::MAC mac);
    void rowRebootButtonClicked(norvex::regist::MAC mac);
    void rowUpdateButtonClicked(norvex::regist::MAC mac);
    void rowCheckboxClicked(bool toggled);

public slots:
    void setStatus(norvex::regist::APStatus status);

private slots:
    void onResetButtonClicked();
    void onRebootButtonClicked();
    void onUpdateButtonClicked();
    // The table's signals carry a row number; each row answers only its own.
    void onCheckBoxClicked(int row);
    void onUpdateButtonClickedAt(int row);
    void onRowCheckboxClicked();
    void onAPEndAction(
        norvex::regist::MAC mac, norvex::regist::APAction action, norvex::regist::ActionResult res);

private:
    QTableWidgetItem *cell(int column) const;
    void showResult(ActionResult res);
    void applyToolTip();
    void refreshAfterSetting();
    void retranslateButtons();
    int updateChannelText(QTableWidgetItem *item, int fallbackKey) const;
    QString deviceInfoText() const;

    int m_row;
    QPointer<QTableWidget> m_table;
    QSharedPointer<AP> m_ap;
    bool m_latestFirmware;
    bool m_hasUpdateButton;
    int m_buttonStatus = Idle;
    QString m_resultText; // the last result's message
    QString m_upgradeCheck;
    // The new row's items before they go into the table (construction only).
    QTableWidgetItem **m_building = nullptr;
};

} // namespace norvex::regist
