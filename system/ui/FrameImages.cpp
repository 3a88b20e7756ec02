/*
 * Draws small toolbar and menu symbols with plain GDI calls, so no bitmap resources are needed.
 * Painter wraps the GDI primitives, a few helpers combine them into recurring shapes, and Draw
 * picks the strokes for an index. MakeBitmap runs Draw on a freshly filled memory bitmap that the
 * caller then owns. GetImageList calls MakeBitmap for each index on a mask colour and keeps the
 * resulting strip for the whole process.
 */
#include "FrameImages.h"

#include <mutex>
#include <vector>

namespace frameimages {
namespace {

// Coordinates passed to the methods are relative to the picture's top left corner; the painter
// adds m_x and m_y. Each method puts the previous GDI objects back before deleting its own,
// because a pen or brush must not be deleted while it is selected. The device context is only
// borrowed.
class Painter {
public:
    Painter(HDC dc, int x, int y) : m_dc(dc), m_x(x), m_y(y) {}

    // LineTo leaves out the end point, so with a one pixel pen a line from 7 to 13 covers columns
    // 7 to 12.
    void Line(int x1, int y1, int x2, int y2, COLORREF color, int width = 1)
    {
        HPEN pen = CreatePen(PS_SOLID, width, color);
        HGDIOBJ old = SelectObject(m_dc, pen);
        MoveToEx(m_dc, m_x + x1, m_y + y1, nullptr);
        LineTo(m_dc, m_x + x2, m_y + y2);
        SelectObject(m_dc, old);
        DeleteObject(pen);
    }
    // Rectangle leaves out the right and bottom edge: a box from 1 to 15 covers pixels 1 to 14,
    // border included.
    void Box(int l, int t, int r, int b, COLORREF fill, COLORREF border)
    {
        HBRUSH brush = CreateSolidBrush(fill);
        HPEN pen = CreatePen(PS_SOLID, 1, border);
        HGDIOBJ ob = SelectObject(m_dc, brush), op = SelectObject(m_dc, pen);
        Rectangle(m_dc, m_x + l, m_y + t, m_x + r, m_y + b);
        SelectObject(m_dc, ob);
        SelectObject(m_dc, op);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    void Fill(int l, int t, int r, int b, COLORREF fill)
    {
        RECT rc = {m_x + l, m_y + t, m_x + r, m_y + b};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(m_dc, &rc, brush);
        DeleteObject(brush);
    }
    // With filled false the stock null brush is selected, fill is ignored and the background shows
    // through. The stock brush is not ours to delete, which is why brush stays null in that case.
    void Circle(int l, int t, int r, int b, COLORREF fill, COLORREF border, bool filled = true)
    {
        HBRUSH brush = filled ? CreateSolidBrush(fill) : nullptr;
        HPEN pen = CreatePen(PS_SOLID, 1, border);
        HGDIOBJ ob = SelectObject(m_dc, filled ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        HGDIOBJ op = SelectObject(m_dc, pen);
        Ellipse(m_dc, m_x + l, m_y + t, m_x + r, m_y + b);
        SelectObject(m_dc, ob);
        SelectObject(m_dc, op);
        if (brush)
            DeleteObject(brush);
        DeleteObject(pen);
    }
    // The points are copied because the elements of an initializer list are const and must be
    // shifted to the picture's origin. Polygon joins the last point to the first, so callers don't
    // repeat it.
    void Poly(std::initializer_list<POINT> points, COLORREF fill, COLORREF border)
    {
        std::vector<POINT> p(points);
        for (auto& pt : p) {
            pt.x += m_x;
            pt.y += m_y;
        }
        HBRUSH brush = CreateSolidBrush(fill);
        HPEN pen = CreatePen(PS_SOLID, 1, border);
        HGDIOBJ ob = SelectObject(m_dc, brush), op = SelectObject(m_dc, pen);
        Polygon(m_dc, p.data(), int(p.size()));
        SelectObject(m_dc, ob);
        SelectObject(m_dc, op);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    // The first four numbers bound the ellipse; the last two points give the directions from its
    // centre where the arc starts and ends. GDI draws counterclockwise by default, so from the
    // right to the top gives only the upper right quarter. The call needs its leading :: because
    // this method hides the GDI function of the same name.
    void Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2, COLORREF color, int width)
    {
        HPEN pen = CreatePen(PS_SOLID, width, color);
        HGDIOBJ op = SelectObject(m_dc, pen);
        ::Arc(m_dc, m_x + l, m_y + t, m_x + r, m_y + b, m_x + x1, m_y + y1, m_x + x2, m_y + y2);
        SelectObject(m_dc, op);
        DeleteObject(pen);
    }

private:
    HDC m_dc;
    int m_x, m_y;
};

const COLORREF kInk = RGB(40, 40, 48);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlue = RGB(40, 90, 200);
const COLORREF kGreen = RGB(30, 150, 50);
const COLORREF kRed = RGB(200, 40, 40);
const COLORREF kYellow = RGB(250, 200, 30);
const COLORREF kGrey = RGB(150, 150, 150);

void Page(Painter& p, int l, int t, int r, int b)
{
    p.Box(l, t, r, b, kWhite, kInk);
}

// Draws on every second row and leaves out b: t = 7 and b = 14 give lines at 7, 9, 11 and 13.
void TextLines(Painter& p, int l, int t, int r, int b)
{
    for (int y = t; y < b; y += 2)
        p.Line(l, y, r, y, kGrey);
}

// The far ends are one larger than the near ones because LineTo skips its end point: the thin
// diagonals run from -2 to +3 and so cover -2 to +2 around the centre.
void Star(Painter& p, int cx, int cy)
{
    p.Line(cx - 3, cy, cx + 4, cy, kYellow, 2);
    p.Line(cx, cy - 3, cx, cy + 4, kYellow, 2);
    p.Line(cx - 2, cy - 2, cx + 3, cy + 3, RGB(230, 160, 0));
    p.Line(cx + 2, cy - 2, cx - 3, cy + 3, RGB(230, 160, 0));
}

// The hands start at the middle and scale with the size. At (1, 3) with size 12 the centre is (7,
// 9), one hand goes up to y = 5 and the other right to x = 10.
void Clock(Painter& p, int l, int t, int size)
{
    p.Circle(l, t, l + size, t + size, kWhite, kInk);
    int c = size / 2;
    p.Line(l + c, t + c, l + c, t + 2, kInk);
    p.Line(l + c, t + c, l + size - 3, t + c, kInk);
}

// Sits in the lower right quarter of the picture and must be drawn last, since it paints over the
// base symbol.
void Recurring(Painter& p)
{
    p.Arc(8, 8, 16, 16, 16, 12, 12, 8, kGreen, 2);
    p.Poly({{8, 9}, {12, 9}, {10, 12}}, kGreen, kGreen);
}

// x is the column of the tip; the base stands five pixels to its right. In TriangleRight x is the
// base instead, so the same x covers the same columns in both.
void TriangleLeft(Painter& p, int x, COLORREF color)
{
    p.Poly({{x + 5, 3}, {x + 5, 13}, {x, 8}}, color, color);
}

void TriangleRight(Painter& p, int x, COLORREF color)
{
    p.Poly({{x, 3}, {x, 13}, {x + 5, 8}}, color, color);
}

void Magnifier(Painter& p)
{
    p.Circle(1, 1, 10, 10, RGB(210, 230, 250), kInk);
    p.Line(8, 8, 14, 14, kInk, 3);
}

void CheckMark(Painter& p, int x, int y, COLORREF color)
{
    p.Line(x, y + 4, x + 3, y + 7, color, 2);
    p.Line(x + 3, y + 7, x + 9, y, color, 2);
}

void Cross(Painter& p, int l, int t, int r, int b, COLORREF color)
{
    p.Line(l, t, r, b, color, 2);
    p.Line(r, t, l, b, color, 2);
}

void Bubble(Painter& p, COLORREF fill)
{
    p.Poly({{1, 2}, {14, 2}, {14, 11}, {7, 11}, {4, 14}, {4, 11}, {1, 11}}, fill, kInk);
}

// Paints only the symbol and never clears the background; that is up to the caller. Within a case
// the order matters, as later shapes cover earlier ones.
void Draw(HDC dc, int index, int x, int y)
{
    Painter p(dc, x, y);
    switch (index) {
    case 7:   // cut
        p.Circle(1, 10, 7, 16, kWhite, kInk, false);
        p.Circle(9, 10, 15, 16, kWhite, kInk, false);
        p.Line(5, 11, 11, 1, kGrey, 2);
        p.Line(11, 11, 5, 1, kGrey, 2);
        break;
    case 43:   // copy
        Page(p, 1, 1, 10, 12);
        // The second page is filled and drawn later, so it hides the corner of the first one.
        Page(p, 5, 4, 15, 16);
        TextLines(p, 7, 7, 13, 14);
        break;
    case 34:   // paste
        p.Box(2, 2, 12, 15, RGB(180, 130, 70), kInk);
        p.Box(5, 1, 9, 4, kGrey, kInk);
        Page(p, 7, 6, 16, 16);
        TextLines(p, 9, 9, 14, 15);
        break;
    case 71:   // print
        Page(p, 4, 1, 12, 7);
        p.Box(1, 6, 15, 13, kGrey, kInk);
        Page(p, 4, 10, 12, 16);
        p.Fill(12, 8, 14, 10, kGreen);
        break;
    case 19:   // previous month
        p.Fill(1, 3, 3, 13, kBlue);
        TriangleLeft(p, 3, kBlue);
        TriangleLeft(p, 9, kBlue);
        break;
    case 94:
        TriangleLeft(p, 2, kBlue);
        TriangleLeft(p, 8, kBlue);
        break;                                    // previous week
    case 93: TriangleLeft(p, 5, kBlue); break;    // previous day
    case 21: TriangleRight(p, 5, kBlue); break;   // next day
    case 95:
        TriangleRight(p, 2, kBlue);
        TriangleRight(p, 8, kBlue);
        break;   // next week
    case 23:     // next month
        TriangleRight(p, 1, kBlue);
        TriangleRight(p, 7, kBlue);
        p.Fill(13, 3, 15, 13, kBlue);
        break;
    case 20:   // today
        Page(p, 1, 2, 15, 15);
        p.Fill(2, 3, 14, 6, kRed);
        p.Circle(5, 8, 11, 14, kRed, kRed);
        break;
    case 104:   // refresh
        p.Arc(2, 2, 14, 14, 14, 8, 8, 2, kGreen, 2);
        p.Poly({{9, 0}, {9, 6}, {5, 3}}, kGreen, kGreen);
        p.Arc(2, 2, 14, 14, 2, 8, 8, 14, kGreen, 2);
        break;
    case 111:   // refresh all connections
        p.Arc(2, 2, 14, 14, 14, 8, 8, 2, kBlue, 2);
        p.Arc(2, 2, 14, 14, 2, 8, 8, 14, kBlue, 2);
        p.Circle(6, 6, 10, 10, kRed, kRed);
        break;
    case 96:   // new appointment
    case 99:   // new recurring appointment
        Clock(p, 1, 3, 12);
        Star(p, 12, 3);
        // Both indices share the base symbol, and only the recurring one gets the extra mark. The
        // event and task pairs below work the same way.
        if (index == 99)
            Recurring(p);
        break;
    case 97:    // new event
    case 100:   // new recurring event
        p.Line(3, 2, 3, 15, kInk, 2);
        p.Poly({{4, 2}, {12, 4}, {4, 8}}, kRed, kRed);
        Star(p, 12, 3);
        if (index == 100)
            Recurring(p);
        break;
    case 98:    // new task
    case 101:   // new recurring task
        p.Box(1, 4, 11, 14, kWhite, kInk);
        CheckMark(p, 2, 6, kGreen);
        Star(p, 12, 3);
        if (index == 101)
            Recurring(p);
        break;
    case 63:   // properties
        Page(p, 2, 1, 13, 15);
        TextLines(p, 4, 4, 11, 13);
        p.Fill(4, 4, 7, 6, kBlue);
        break;
    case 105: CheckMark(p, 3, 4, kGreen); break;   // completed
    case 106:                                      // private
        // Runs counterclockwise from the right to the left side, which gives the upper half of the
        // ellipse. The box drawn next covers its lower ends.
        p.Arc(4, 1, 12, 10, 12, 6, 4, 6, kInk, 2);
        p.Box(3, 7, 13, 15, kYellow, kInk);
        p.Fill(7, 9, 9, 13, kInk);
        break;
    case 107: Magnifier(p); break;   // search
    case 108:
        Magnifier(p);
        Clock(p, 9, 0, 7);
        break;   // free time
    case 110:
        Magnifier(p);
        TriangleRight(p, 10, kGreen);
        break;   // continue search
    case 109:    // confirmations from today on
        Bubble(p, kWhite);
        p.Arc(5, 3, 10, 8, 10, 5, 7, 8, kBlue, 2);
        p.Fill(7, 8, 9, 10, kBlue);
        break;
    case 112:   // day view
        Page(p, 1, 1, 15, 15);
        p.Fill(2, 2, 14, 4, kBlue);
        // Gives bars at rows 5, 8 and 11, each two pixels high with one blank row between them.
        for (int row = 5; row < 14; row += 3)
            p.Fill(3, row, 13, row + 2, RGB(200, 220, 250));
        break;
    case 113:   // week view
        Page(p, 1, 1, 15, 15);
        p.Fill(2, 2, 14, 4, kBlue);
        for (int col = 3; col < 14; col += 2)
            p.Line(col, 5, col, 14, kGrey);
        break;
    case 114:   // full-screen task view
        Page(p, 1, 1, 15, 15);
        for (int row = 3; row < 14; row += 4) {
            p.Box(3, row, 6, row + 3, kWhite, kInk);
            p.Line(8, row + 1, 13, row + 1, kGrey);
        }
        break;
    case 115: Bubble(p, kYellow); break;   // set confirmation
    case 116:                              // accept confirmation
        p.Circle(1, 1, 15, 15, RGB(220, 245, 220), kGreen);
        CheckMark(p, 3, 4, kGreen);
        break;
    case 117:   // deny confirmation
        p.Circle(1, 1, 15, 15, RGB(250, 225, 225), kRed);
        Cross(p, 5, 5, 11, 11, kRed);
        break;
    case 118:   // delete confirmation
        Bubble(p, kWhite);
        Cross(p, 5, 4, 10, 9, kGrey);
        break;
    case 17:   // expressions
        Page(p, 2, 1, 14, 15);
        // Top to bottom counterclockwise is the left half of an ellipse, and the next call, bottom
        // to top, is the right half; together they look like a pair of parentheses.
        p.Arc(3, 3, 9, 13, 6, 3, 6, 13, kBlue, 2);
        p.Arc(7, 3, 13, 13, 10, 13, 10, 3, kBlue, 2);
        break;
    case 18:   // cancel
        p.Poly({{5, 1}, {11, 1}, {15, 5}, {15, 11}, {11, 15}, {5, 15}, {1, 11}, {1, 5}}, kRed, kInk);
        p.Fill(4, 7, 12, 9, kWhite);
        break;
    case kEntryImage:   // a new window
        p.Box(1, 3, 14, 15, kWhite, kInk);
        p.Fill(2, 4, 13, 6, kBlue);
        Star(p, 12, 3);
        break;
    // Any index without a symbol of its own ends here, so each place in the strip has a visible
    // picture.
    default:
        p.Box(2, 2, 14, 14, RGB(225, 225, 230), kGrey);
        TextLines(p, 4, 5, 12, 12);
        break;
    }
}

// Pixels of this colour become transparent in the image list, so no symbol may use it.
const COLORREF kMaskColor = RGB(255, 0, 255);

}   // namespace

void DrawImage(HDC dc, int index, int x, int y)
{
    Draw(dc, index, x, y);
}

HBITMAP MakeBitmap(int index, COLORREF background)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen and not from the memory context, which starts with a monochrome bitmap
    // and would yield a monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kImageSize, kImageSize);
    ReleaseDC(nullptr, screen);
    if (!bitmap) {
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT rc = {0, 0, kImageSize, kImageSize};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    Draw(dc, index, 0, 0);
    // The bitmap has to leave the context before it is handed out, because a bitmap can be
    // selected into only one context at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

HIMAGELIST GetImageList()
{
    static HIMAGELIST list = nullptr;
    static std::once_flag once;
    // Threads that ask at the same time wait until the strip is complete. Creation is tried only
    // once: if it fails, later calls return null too.
    std::call_once(once, [] {
        list = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, kImageCount, 0);
        if (!list)
            return;
        // Pictures are added in ascending order so that a position in the list equals the image
        // index. The list keeps its own copy, so each bitmap is deleted right away.
        for (int i = 0; i < kImageCount; ++i) {
            HBITMAP bitmap = MakeBitmap(i, kMaskColor);
            ImageList_AddMasked(list, bitmap, kMaskColor);
            DeleteObject(bitmap);
        }
    });
    return list;
}

}   // namespace frameimages
