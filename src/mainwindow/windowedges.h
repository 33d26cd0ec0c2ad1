#pragma once

#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QVector>

namespace norvex::regist {

// The resize rules of a frameless window: which edge or corner a point is near, the cursor that
// shows it, and the geometry after dragging that edge or corner. Pure functions of their
// arguments, so the window's behaviour can be checked without a window system.
//
// Regions: 0 left, 1 top, 2 right, 3 bottom, 4 top-left, 5 top-right, 6 bottom-right,
// 7 bottom-left, 8 none.
class WindowEdges
{
public:
    enum Region { Left = 0, Top, Right, Bottom, TopLeft, TopRight, BottomRight, BottomLeft, None };

    // window: the window's rectangle in its own coordinates; buttons: the title buttons'
    // area, where no resize starts; margin: how near an edge counts.
    static int hitRegion(const QRect &window, const QRect &buttons, const QPoint &point, int margin);
    static Qt::CursorShape cursorFor(int region, bool maximized);
    // geometry with the region's edge or corner moved by delta.
    static QRect resized(const QRect &geometry, int region, const QPoint &delta);
    // Widths of the device table's eight columns for a table tableWidth pixels wide: ID and tick
    // box 25 each, Channel and Client 70 each, and what is left, less 20 for the scroll bar,
    // shared 5 : 4 : 5 by AP Name, IP and MAC, with the rest for Device Info.
    static QVector<int> columnWidths(int tableWidth);
};

} // namespace norvex::regist
