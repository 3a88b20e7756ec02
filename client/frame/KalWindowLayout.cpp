/*
 * Divides a window's area among a view, a month navigator and a task pane, separated by two bars.
 * Layout and hit test both get their pixels from the same fractions through SplitPositions, so
 * they agree on the bars; dragging goes the other way, from mouse position to fraction.
 */
#include "KalWindowLayout.h"

void KalWindowLayout::SplitPositions(int width, int height, double horizontalFraction, double verticalFraction, int& x,
                                     int& y)
{
    x = int(width * horizontalFraction);
    y = int(height * verticalFraction);
    // Keeps the 3-pixel bar inside: width 400 with fraction 1.0 gives 397, not 400.
    if (x + 3 > width)
        x = width - 3;
    if (y + 3 > height)
        y = height - 3;
}

KalWindowLayout KalWindowLayout::Compute(int W, int H, double horizontalFraction, double verticalFraction,
                                         bool horizontal, int displayMode)
{
    int x = 0, y = 0;
    SplitPositions(W, H, horizontalFraction, verticalFraction, x, y);
    KalWindowLayout l;
    if (horizontal) {
        l.firstBar = {x, 0, 3, H};
        // y counts from the bottom edge: with H 400 and y 100 the bar covers rows 297 to 299.
        l.secondBar = {x + 3, H - y - 3, W - x - 3, 3};
        // In mode 3 the navigator also takes the task pane's area, though that rectangle is still
        // filled in below.
        l.monthNavigator = displayMode == 3 ? KalRect{x + 5, 0, W - x - 5, H} : KalRect{x + 5, 0, W - x - 5, H - y - 3};
        l.taskPane = {x + 5, H - y + 2, W - x - 5, y - 1};
        l.view = {0, 0, x, H};
    } else {
        l.firstBar = {x, H - y, 3, y};
        l.secondBar = {0, H - y - 3, W, 3};
        l.monthNavigator = displayMode == 3 ? KalRect{0, H - y + 2, W, y - 2} : KalRect{0, H - y + 2, x, y - 2};
        l.taskPane = {x + 5, H - y + 2, W - x - 5, y - 2};
        l.view = {0, 0, W, H - y - 3};
    }
    return l;
}

KalWindowLayout::Bar KalWindowLayout::HitTest(int W, int H, double horizontalFraction, double verticalFraction,
                                              bool horizontal, int displayMode, int mx, int my)
{
    int x = 0, y = 0;
    SplitPositions(W, H, horizontalFraction, verticalFraction, x, y);
    bool onFirstColumn = mx >= x && mx <= x + 3;
    // Here the navigator spans the full width in mode 3, leaving no first bar to grab.
    if (onFirstColumn && !(displayMode == 3 && !horizontal))
        return kFirstBar;
    bool besideFirst = horizontal ? mx > x + 3 : !onFirstColumn;
    if (besideFirst && my >= H - y - 3 && my <= H - y && !(displayMode == 3 && horizontal))
        return kSecondBar;
    return kNoBar;
}

double KalWindowLayout::DraggedFraction(Bar bar, int W, int H, int mx, int my)
{
    double fraction = 0;
    if (bar == kFirstBar)
        fraction = W > 0 ? double(mx) / W : 0;
    else if (bar == kSecondBar)
        fraction = H > 0 ? double(H - my) / H : 0;
    // Only the lower end is limited here; SplitPositions cuts fractions that are too large.
    return fraction < 0 ? 0 : fraction;
}
