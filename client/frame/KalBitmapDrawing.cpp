/*
 * Draws bitmap resources in two ways. DrawBitmap takes image and mask from a per-thread store,
 * selects them into two kept memory contexts and combines them with the target. DrawBitmapDib
 * loads the resource anew, has BitmapToDib turn it into one packed memory block and stretches that
 * onto the target. What DrawBitmap selects into a kept context it also takes out again, since a
 * bitmap still selected could be neither deleted by the store nor selected into the other context.
 */
#include "KalBitmapDrawing.h"

#include "ApplicationManager.h"
#include "KalObjectBitmaps.h"

#include <map>
#include <utility>

namespace {

HINSTANCE ProgramInstance()
{
    ApplicationManager* manager = ApplicationManager::GetInstance();
    HINSTANCE instance = manager ? manager->GetProgramInstance() : nullptr;
    // Without a manager, or before it knows its instance, the module of the running executable
    // serves as the source of the resources.
    return instance ? instance : GetModuleHandleA(nullptr);
}

HBITMAP LoadResourceBitmap(WORD id)
{
    return LoadBitmapA(ProgramInstance(), MAKEINTRESOURCEA(id));
}

// The screen's context with the default palette selected and realized, given back with the
// palette restored.
class ScreenPalette {
public:
    ScreenPalette() : m_dc(GetDC(nullptr))
    {
        if (m_dc) {
            m_old = SelectPalette(m_dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
            RealizePalette(m_dc);
        }
    }
    ~ScreenPalette()
    {
        if (!m_dc)
            return;
        // m_old is null when the selection failed, and then there is nothing to put back.
        if (m_old)
            SelectPalette(m_dc, m_old, FALSE);
        ReleaseDC(nullptr, m_dc);
    }
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HPALETTE m_old = nullptr;
};

// The bitmaps DrawBitmap loaded, per thread (a bitmap is selected into one context at a time, so
// no two threads share one), with the two memory contexts it draws from. Resources never
// change while the program runs, so a loaded bitmap is kept until the thread ends; painting a
// busy view draws the same arrows and symbols hundreds of times.
class BitmapStore {
public:
    ~BitmapStore()
    {
        for (auto& entry : m_bitmaps)
            if (entry.second)
                DeleteObject(entry.second);
        if (m_image)
            DeleteDC(m_image);
        if (m_mask)
            DeleteDC(m_mask);
    }
    HBITMAP Get(WORD id)
    {
        HINSTANCE instance = ProgramInstance();
        // The instance is part of the key because the same id in another module names another
        // bitmap.
        auto key = std::make_pair(instance, id);
        auto it = m_bitmaps.find(key);
        if (it != m_bitmaps.end())
            return it->second;
        HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
        if (bitmap)
            m_bitmaps.emplace(key, bitmap);   // a missing one is asked for again
        return bitmap;
    }
    // Created at the first use. A failed creation leaves the member null, so the next call tries
    // again.
    HDC ImageDc() { return m_image ? m_image : (m_image = CreateCompatibleDC(nullptr)); }
    HDC MaskDc() { return m_mask ? m_mask : (m_mask = CreateCompatibleDC(nullptr)); }

private:
    std::map<std::pair<HINSTANCE, WORD>, HBITMAP> m_bitmaps;
    HDC m_image = nullptr, m_mask = nullptr;
};

BitmapStore& Store()
{
    thread_local BitmapStore store;
    return store;
}

}   // namespace

void DrawBitmap(HDC dc, int x, int y, WORD bitmapId, WORD maskId, int size)
{
    BitmapStore& store = Store();
    HBITMAP bitmap = store.Get(bitmapId);
    HDC memory = bitmap ? store.ImageDc() : nullptr;
    if (!memory)
        return;
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    if (maskId) {
        HBITMAP mask = store.Get(maskId);
        // A mask that was asked for but cannot be had leaves the target untouched; the bitmap is
        // not drawn opaque in its place.
        HDC maskDc = mask ? store.MaskDc() : nullptr;
        if (maskDc) {
            HGDIOBJ oldMask = SelectObject(maskDc, mask);
            // When a monochrome bitmap is copied to a colour context, its 1 bits take the target's
            // background colour and its 0 bits the text colour. Whatever colours the caller had
            // set, the AND below thus works with pure white and black.
            COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
            COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
            // Worked for one byte, target 0x5A and image 0x0F: the first XOR gives 0x55. Under
            // white the AND keeps 0x55 and the second XOR gives back 0x5A, the target; under black
            // the AND gives 0 and the second XOR gives 0x0F, the image.
            BitBlt(dc, x, y, size, size, memory, 0, 0, SRCINVERT);
            BitBlt(dc, x, y, size, size, maskDc, 0, 0, SRCAND);
            BitBlt(dc, x, y, size, size, memory, 0, 0, SRCINVERT);
            SetTextColor(dc, oldText);
            SetBkColor(dc, oldBack);
            SelectObject(maskDc, oldMask);
        }
    } else {
        BitBlt(dc, x, y, size, size, memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, oldBitmap);
}

// Works in two passes: GetDIBits without a bits pointer completes the header, then the block is
// grown to the full size and a second GetDIBits writes the bits into it.
HGLOBAL BitmapToDib(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return nullptr;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = WORD(info.bmPlanes * info.bmBitsPixel);
    header.biCompression = BI_RGB;

    ScreenPalette screen;
    if (!screen.Get())
        return nullptr;
    DWORD tableSize = DibPaletteSize(&header, sizeof header);
    HGLOBAL memory = GlobalAlloc(GHND, sizeof header + tableSize);
    if (!memory)
        return nullptr;
    auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    if (!dib) {
        GlobalFree(memory);
        return nullptr;
    }
    *dib = header;
    int rc = GetDIBits(screen.Get(), bitmap, 0, UINT(header.biHeight), nullptr, reinterpret_cast<BITMAPINFO*>(dib),
                       DIB_RGB_COLORS);
    // The completed header is copied out before the unlock, because growing the block may move it
    // and make dib invalid.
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
    // A failed GlobalReAlloc leaves the old block allocated, which is why its result goes into a
    // variable of its own and memory can still be freed.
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
    // The bits follow the header and the colour table directly; DrawBitmapDib finds them by the
    // same sum.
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

void DrawBitmapDib(HDC dc, int x, int y, WORD bitmapId, int sourceSize, int targetSize)
{
    HBITMAP bitmap = LoadResourceBitmap(bitmapId);
    if (!bitmap)
        return;
    HGLOBAL dib = BitmapToDib(bitmap);
    // The DIB is a copy of its own, so the bitmap can go now, before the test, and is freed on
    // both paths.
    DeleteObject(bitmap);
    if (!dib)
        return;
    if (auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib))) {
        const BYTE* bits =
            reinterpret_cast<const BYTE*>(header) + header->biSize + DibPaletteSize(header, header->biSize);
        StretchDIBits(dc, x, y, targetSize, targetSize, 0, 0, sourceSize, sourceSize, bits,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
}
