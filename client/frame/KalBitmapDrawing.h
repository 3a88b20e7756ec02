#pragma once
// Drawing the program's bitmap resources: on the screen transparently through a mask, and on a
// printer stretched through a device-independent copy. Win32 only (the ids and the DIB size
// arithmetic: KalObjectBitmaps.h).
//
// DrawBitmap(dc, x, y, bitmap, mask, size): the size-by-size bitmap at x, y; with a mask (not 0)
//   its black pixels show the bitmap and its white ones leave the target (bitmap XOR, mask AND,
//   bitmap XOR, with the target's colours set to white background and black text meanwhile).
// DrawBitmapDib(dc, x, y, bitmap, sourceSize, targetSize): the sourceSize square of the bitmap
//   stretched onto the targetSize square at x, y, through a packed DIB; no mask.
// BitmapToDib(bitmap): a packed DIB (40-byte header, colour table, bits) in movable global
//   memory that the caller frees; null when the memory or the conversion fails (then every
//   resource taken on the way is given back).
// A bitmap resource that cannot be loaded draws nothing. DrawBitmap loads each resource once
// per thread and keeps it (resources do not change while the program runs).
#include <windows.h>

void DrawBitmap(HDC dc, int x, int y, WORD bitmapId, WORD maskId, int size);
void DrawBitmapDib(HDC dc, int x, int y, WORD bitmapId, int sourceSize, int targetSize);
HGLOBAL BitmapToDib(HBITMAP bitmap);
