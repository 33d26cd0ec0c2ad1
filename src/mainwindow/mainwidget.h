#pragma once

#include "titlebardrag.h"

#include <QRect>
#include <QWidget>

namespace Ui {
class mainWindow;
}

namespace norvex::regist {

// The program's one top-level window: a frameless window with its own title band
// (logo, title, language selector, About/minimise/maximise/close) and the working area.
class MainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

private slots:
    void onMaxButtonClicked();
    void showAboutDialog();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect titleArea() const;
    void retranslateTexts();

    bool m_maximized = false;
    TitleBarDrag m_drag;
    int m_edgeMargin = 5;
    Ui::mainWindow *ui;
};

} // namespace norvex::regist
