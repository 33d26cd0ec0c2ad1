/*
 * Decides which window edge or corner a point is near, the cursor for it, and the rectangle after
 * dragging that edge; also splits a table width into column widths. All functions are static and
 * keep no state.
 */
#include "windowedges.h"

namespace norvex::regist {

int WindowEdges::hitRegion(const QRect &window, const QRect &buttons, const QPoint &point, int margin)
{
    // On or inside the title buttons' area nothing resizes, even at the very top edge.
    if (buttons.contains(point))
        return None;
    const int x = point.x();
    const int y = point.y();
    const bool nearTop = y - window.y() < margin;
    const bool nearLeft = x - window.x() < margin;
    // Right and bottom distances are taken from the width and height, so the window rectangle must
    // start at 0, 0.
    const bool nearRight = window.width() - x < margin;
    // Example: height 400 and margin 5 put y 396 to 399 in the bottom band; y 395 still counts as
    // above it.
    const bool aboveBottom = window.height() - y >= margin;
    // Corners win over single edges, and top is tested before bottom, so a window shorter than two
    // margins resolves to the top.
    if (nearTop && nearLeft)
        return TopLeft;
    if (nearTop && nearRight)
        return TopRight;
    if (nearTop)
        return Top;
    if (aboveBottom && nearLeft)
        return Left;
    if (aboveBottom && nearRight)
        return Right;
    if (aboveBottom)
        return None;
    if (nearLeft)
        return BottomLeft;
    if (nearRight)
        return BottomRight;
    return Bottom;
}

Qt::CursorShape WindowEdges::cursorFor(int region, bool maximized)
{
    // A maximized window shows the arrow cursor in every region.
    if (maximized)
        return Qt::ArrowCursor;
    switch (region) {
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QRect WindowEdges::resized(const QRect &geometry, int region, const QPoint &delta)
{
    // None and unknown regions return the geometry unchanged. Example: moving the top-left corner
    // by (10, 0) narrows the rectangle by 10 while its right edge stays.
    QRect r = geometry;
    switch (region) {
    case Left:
        r.setLeft(r.left() + delta.x());
        break;
    case Top:
        r.setTop(r.top() + delta.y());
        break;
    case Right:
        r.setRight(r.right() + delta.x());
        break;
    case Bottom:
        r.setBottom(r.bottom() + delta.y());
        break;
    case TopLeft:
        r.setTopLeft(r.topLeft() + delta);
        break;
    case TopRight:
        r.setTopRight(r.topRight() + delta);
        break;
    case BottomRight:
        r.setBottomRight(r.bottomRight() + delta);
        break;
    case BottomLeft:
        r.setBottomLeft(r.bottomLeft() + delta);
        break;
    default:
        break;
    }
    return r;
}

QVector<int> WindowEdges::columnWidths(int tableWidth)
{
    // Example: an 810 px table leaves 630; wide is 5 * 630 / 21 = 150, narrow is 120, and Device
    // Info gets 630 - 150 - 120 - 150 - 20 = 190. Any remainder from the integer divisions also
    // goes to Device Info.
    const int available = tableWidth - 180;
    const int wide = (5 * available) / 21;
    const int narrow = (4 * available) / 21;
    return { 25, 25, wide, narrow, wide, 70, 70, available - wide - narrow - wide - 20 };
}

} // namespace norvex::regist
