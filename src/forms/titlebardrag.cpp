/*
 * Keeps the drag state between a frameless dialog's mouse handlers: press stores the grab point,
 * release ends the drag, and move shifts the window by the cursor's offset from that point.
 */
#include "titlebardrag.h"

#include <QMouseEvent>
#include <QWidget>

namespace norvex::regist {

void TitleBarDrag::press(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragPosition = event->pos();
        m_mousePressed = true;
    }
    // Ignored, so the press still goes on to the widget's parent.
    event->ignore();
}

void TitleBarDrag::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_mousePressed = false;
}

void TitleBarDrag::move(QWidget *window, QMouseEvent *event, const QRect &titleBar)
{
    // Example: pressed at (10, 5) and now at (14, 7), the window's frame moves by (4, 2).
    if (m_mousePressed && isStrictlyInside(titleBar, event->pos()))
        window->move(window->frameGeometry().topLeft() + event->pos() - m_dragPosition);
}

bool TitleBarDrag::isStrictlyInside(const QRect &rect, const QPoint &point)
{
    // Right and bottom use x + width and y + height, so for the rect (0, 0, 100, 30) x = 99 counts
    // and x = 0 and x = 100 do not.
    return rect.x() < point.x() && point.x() < rect.x() + rect.width() && rect.y() < point.y()
        && point.y() < rect.y() + rect.height();
}

} // namespace norvex::regist
