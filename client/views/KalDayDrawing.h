#pragma once
// The drawing helpers the day view and the week view paint with.
#include <windows.h>

#include <initializer_list>

inline HFONT KalMakeFont(const char* face, int height, int weight, bool strike = false)
{
    LOGFONTA font = {};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfStrikeOut = strike ? 1 : 0;
    lstrcpyA(font.lfFaceName, face);
    return CreateFontIndirectA(&font);
}

// A polyline through the points with the pen (the dc's pen restored after).
inline void KalLine(HDC dc, HPEN pen, std::initializer_list<POINT> points)
{
    HGDIOBJ old = SelectObject(dc, pen);
    auto it = points.begin();
    MoveToEx(dc, it->x, it->y, nullptr);
    for (++it; it != points.end(); ++it)
        LineTo(dc, it->x, it->y);
    SelectObject(dc, old);
}

// Fills the rectangle from (l, t) to (r, b); nothing where it is empty.
inline void KalFill(HDC dc, int l, int t, int r, int b, HBRUSH brush)
{
    if (r <= l || b <= t)
        return;
    RECT rect = {l, t, r, b};
    FillRect(dc, &rect, brush);
}
