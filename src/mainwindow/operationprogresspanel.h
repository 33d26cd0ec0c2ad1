#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace norvex::regist {

class OperationProgress;

// The line under the device table while device operations are under way: a progress bar over
// all devices given an operation (finished of total) and one text line per kind of operation,
// e.g. "Upgrading: 12 of 40 done, 1 failed". Hidden while nothing runs. Follows the counts
// once per turn of the event loop.
class OperationProgressPanel : public QWidget
{
    Q_OBJECT

public:
    // progress is not owned and must outlive the panel.
    explicit OperationProgressPanel(OperationProgress *progress, QWidget *parent = nullptr);
    ~OperationProgressPanel() override;

    QString text() const;
    int value() const;
    int maximum() const;

    // Shows the counts now (the texts in the current language).
    void refresh();

private:
    OperationProgress *m_progress;
    QProgressBar *m_bar;
    QLabel *m_label;
    QTimer m_pending;
};

} // namespace norvex::regist
