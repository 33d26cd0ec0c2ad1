#pragma once

#include <QPoint>

class QMouseEvent;
class QRect;
class QWidget;

namespace norvex::regist {

// Moves a frameless dialog that is dragged with the left button: a left press arms the drag,
// a left release disarms it, and every move while armed whose point lies strictly inside the
// title bar puts the press point back under the cursor.
class TitleBarDrag
{
public:
    void press(QMouseEvent *event);
    void release(QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event, const QRect &titleBar);

    // True when point lies strictly inside rect (points on its edges do not count).
    static bool isStrictlyInside(const QRect &rect, const QPoint &point);

private:
    bool m_mousePressed = false;
    QPoint m_dragPosition;
};

} // namespace norvex::regist
