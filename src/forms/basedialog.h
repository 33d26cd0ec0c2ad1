#pragma once

#include "titlebardrag.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>

namespace Ui {
class baseDialog;
}

namespace norvex::regist {

// The program's one message box: frameless, fixed size, a centred message, "OK" and an
// optional "Cancel". exec() gives 1 for OK and 0 for Cancel, the close button or Escape.
//
// Test seam: while an answer is queued (setNextAnswer) or a default answer is set, exec()
// records the text and returns that answer without showing the dialog, so tests can run
// real windows without a human. shownMessages() lists the texts answered that way; a dialog
// shown for real (no test answer set, as in the shipping program) is never recorded.
class BaseDialog : public QDialog
{
public:
    explicit BaseDialog(QWidget *parent = nullptr);
    ~BaseDialog() override;

    void setText(const QString &text);
    QString text() const;
    void setCancelVisible(bool visible);

    int exec() override;

    static void setNextAnswer(int result);
    static void setDefaultAnswer(int result);
    static void clearDefaultAnswer();
    static void clearAnswers();
    static QStringList shownMessages();
    static void clearShownMessages();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::baseDialog *ui;
    TitleBarDrag m_drag;
};

} // namespace norvex::regist
