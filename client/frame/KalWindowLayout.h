#pragma once
// KalWindowLayout: where the two splitter bars and the six pane slots of a calendar window lie
// in a client area of width W and height H. Portable.
//
// Split positions: x = W * horizontal fraction, y = H * vertical fraction (integer parts),
// each at most W - 3 / H - 3. The table of rectangles (left, top, width, height):
//
//   element                   horizontal arrangement          vertical arrangement
//   first bar                 x, 0, 3, H                      x, H-y, 3, y
//   second bar                x+3, H-y-3, W-x-3, 3            0, H-y-3, W, 3
//   month navigator, mode 3   x+5, 0, W-x-5, H                0, H-y+2, W, y-2
//   month navigator, else     x+5, 0, W-x-5, H-y-3            0, H-y+2, x, y-2
//   task pane                 x+5, H-y+2, W-x-5, y-1          x+5, H-y+2, W-x-5, y-2
//   views (each)              0, 0, x, H                      0, 0, W, H-y-3
//
// Splitters: the mouse (mx, my) is on the first bar when x <= mx <= x+3 (not in display mode 3
// with the vertical arrangement, where that bar is hidden); on the second bar when mx lies
// outside x .. x+3 and H-y-3 <= my <= H-y (not in display mode 3 with the horizontal
// arrangement). Dragging the first bar makes the horizontal fraction mx / W, the second bar
// the vertical fraction (H - my) / H; a width or height of 0 or below gives 0, and a negative
// fraction (the mouse beyond the window's edge) is kept as 0. Fractions are kept exactly as
// computed; one above 1 is bounded only through the split positions.
struct KalRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const KalRect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

struct KalWindowLayout {
    KalRect firstBar, secondBar, monthNavigator, taskPane, view;

    static void SplitPositions(int width, int height, double horizontalFraction, double verticalFraction, int& x,
                               int& y);
    static KalWindowLayout Compute(int width, int height, double horizontalFraction, double verticalFraction,
                                   bool horizontal, int displayMode);

    enum Bar { kNoBar = -1, kSecondBar = 0, kFirstBar = 1 };
    static Bar HitTest(int width, int height, double horizontalFraction, double verticalFraction, bool horizontal,
                       int displayMode, int mx, int my);
    static double DraggedFraction(Bar bar, int width, int height, int mx, int my);
};
