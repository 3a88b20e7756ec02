#include "KalBitmapDrawing.h"

#include "ApplicationManager.h"
#include "KalObjectBitmaps.h"

namespace {

HINSTANCE ProgramInstance() {
    ApplicationManager* manager = ApplicationManager::GetInstance();
    HINSTANCE instance = manager ? manager->GetProgramInstance() : nullptr;
    return instance ? instance : GetModuleHandleA(nullptr);
}

HBITMAP LoadResourceBitmap(WORD id) { return LoadBitmapA(ProgramInstance(), MAKEINTRESOURCEA(id)); }

// The screen's context with the default palette selected and realized, given back with the
// palette restored.
class ScreenPalette {
public:
    ScreenPalette() : m_dc(GetDC(nullptr)) {
        if (m_dc) {
            m_old = SelectPalette(m_dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
            RealizePalette(m_dc);
        }
    }
    ~ScreenPalette() {
        if (!m_dc) return;
        if (m_old) SelectPalette(m_dc, m_old, FALSE);
        ReleaseDC(nullptr, m_dc);
    }
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HPALETTE m_old = nullptr;
};

} // namespace

void DrawBitmap(HDC dc, int x, int y, WORD bitmapId, WORD maskId, int size) {
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory) return;
    HBITMAP bitmap = LoadResourceBitmap(bitmapId);
    HGDIOBJ oldBitmap = bitmap ? SelectObject(memory, bitmap) : nullptr;
    if (bitmap && maskId) {
        HDC maskDc = CreateCompatibleDC(nullptr);
        HBITMAP mask = LoadResourceBitmap(maskId);
        if (maskDc && mask) {
            HGDIOBJ oldMask = SelectObject(maskDc, mask);
            int saved = SaveDC(dc);
            SetBkColor(dc, RGB(255, 255, 255));
            SetTextColor(dc, RGB(0, 0, 0));
            BitBlt(dc, x, y, size, size, memory, 0, 0, SRCINVERT);
            BitBlt(dc, x, y, size, size, maskDc, 0, 0, SRCAND);
            BitBlt(dc, x, y, size, size, memory, 0, 0, SRCINVERT);
            RestoreDC(dc, saved);
            SelectObject(maskDc, oldMask);
        }
        if (mask) DeleteObject(mask);
        if (maskDc) DeleteDC(maskDc);
    } else if (bitmap) {
        BitBlt(dc, x, y, size, size, memory, 0, 0, SRCCOPY);
    }
    if (bitmap) {
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
}

HGLOBAL BitmapToDib(HBITMAP bitmap) {
    BITMAP info = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return nullptr;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = WORD(info.bmPlanes * info.bmBitsPixel);
    header.biCompression = BI_RGB;

    ScreenPalette screen;
    if (!screen.Get()) return nullptr;
    DWORD tableSize = DibPaletteSize(&header, sizeof header);
    HGLOBAL memory = GlobalAlloc(GHND, sizeof header + tableSize);
    if (!memory) return nullptr;
    auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    if (!dib) {
        GlobalFree(memory);
        return nullptr;
    }
    *dib = header;
    int rc = GetDIBits(screen.Get(), bitmap, 0, UINT(header.biHeight), nullptr, reinterpret_cast<BITMAPINFO*>(dib),
                       DIB_RGB_COLORS);
    header = *dib;
    GlobalUnlock(memory);
    if (!rc) {
        GlobalFree(memory);
        return nullptr;
    }
    if (header.biSizeImage == 0)
        header.biSizeImage = DWORD(((header.biWidth * header.biBitCount + 31) / 32) * 4 * header.biHeight);
    tableSize = DibPaletteSize(&header, sizeof header);
    HGLOBAL grown = GlobalReAlloc(memory, sizeof header + tableSize + header.biSizeImage, GMEM_MOVEABLE);
    if (!grown) {
        GlobalFree(memory);
        return nullptr;
    }
    memory = grown;
    dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    if (!dib) {
        GlobalFree(memory);
        return nullptr;
    }
    *dib = header;
    BYTE* bits = reinterpret_cast<BYTE*>(dib) + dib->biSize + tableSize;
    rc = GetDIBits(screen.Get(), bitmap, 0, UINT(header.biHeight), bits, reinterpret_cast<BITMAPINFO*>(dib),
                   DIB_RGB_COLORS);
    GlobalUnlock(memory);
    if (!rc) {
        GlobalFree(memory);
        return nullptr;
    }
    return memory;
}

void DrawBitmapDib(HDC dc, int x, int y, WORD bitmapId, int sourceSize, int targetSize) {
    HBITMAP bitmap = LoadResourceBitmap(bitmapId);
    if (!bitmap) return;
    HGLOBAL dib = BitmapToDib(bitmap);
    DeleteObject(bitmap);
    if (!dib) return;
    if (auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib))) {
        const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize +
                           DibPaletteSize(header, header->biSize);
        StretchDIBits(dc, x, y, targetSize, targetSize, 0, 0, sourceSize, sourceSize, bits,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
}
