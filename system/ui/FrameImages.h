#pragma once
// FrameImages: the framework's image strip of 16 x 16 pictures that toolbar buttons and menu
// items name by index. The pictures are drawn by the framework at run time (no bitmap
// resources): the indices that the programs use get their own symbols, every other index a
// neutral one. Win32 only.
#include <windows.h>
#include <commctrl.h>

namespace frameimages {

constexpr int kImageSize = 16;
constexpr int kImageCount = 128;
// The picture of the framework's own toolbar entries (AppObjectToolbar).
constexpr int kEntryImage = 127;

// The strip as an image list (made once per process, never freed before the process ends).
HIMAGELIST GetImageList();
// One picture on the given background colour, as a bitmap the caller owns.
HBITMAP MakeBitmap(int index, COLORREF background);
// Draws one picture at x, y (used by the image list and by tests).
void DrawImage(HDC dc, int index, int x, int y);

}   // namespace frameimages
