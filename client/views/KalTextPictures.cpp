/*
 * Draws texts by copying ready pictures out of one shared memory bitmap, rendering each picture
 * the first time it is needed. Draw checks the context, has Prepare supply a bitmap of the same
 * colour depth, and looks up a byte key in m_slots. On a miss Place reserves an area, DrawTextA
 * fills it and the slot is stored; either way BitBlt then copies the area to the target. The slots
 * and the shelf position describe the content of that one bitmap, so they are reset together.
 * Whatever does not qualify goes straight to DrawTextA.
 */
#include "KalTextPictures.h"

#include <cstring>


KalTextPictures::~KalTextPictures()
{
    // GDI does not delete a bitmap that is still selected into a context, so the original one goes
    // back in first.
    if (m_dc) {
        SelectObject(m_dc, m_oldBitmap);
        DeleteDC(m_dc);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

void KalTextPictures::Clear()
{
    // Only the bookkeeping is dropped. The old pixels may stay, because each new picture fills its
    // area before drawing.
    m_slots.clear();
    m_shelfX = m_shelfY = m_shelfHeight = 0;
}

bool KalTextPictures::Usable(HDC dc, UINT format, int width, int height) const
{
    if (width <= 0 || height <= 0 || width > kMaxWidth || height > kMaxHeight)
        return false;
    if (format & (DT_NOCLIP | DT_CALCRECT))
        return false;
    // Metafile contexts are turned away here: they record drawing calls instead of holding pixels.
    DWORD type = GetObjectType(dc);
    if (type != OBJ_DC && type != OBJ_MEMDC)
        return false;
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY)
        return false;
    // Slots and keys count in pixels, so a scaled or transformed context would not match them.
    if (GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE)
        return false;
    if (GetTextAlign(dc) != (TA_LEFT | TA_TOP | TA_NOUPDATECP))
        return false;
    // Character spacing is not part of the key, so only the default of 0 may pass.
    if (GetTextCharacterExtra(dc) != 0)
        return false;
    return true;
}

// The bits per pixel of a memory context's bitmap or of the screen.
int KalTextPictures::BitsPerPixel(HDC dc)
{
    // A memory context is as deep as its selected bitmap, whatever the device reports. A
    // monochrome bitmap gives 1 x 1 = 1, which Draw then rejects as below 24.
    if (GetObjectType(dc) == OBJ_MEMDC) {
        BITMAP bitmap = {};
        if (!GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bitmap, &bitmap))
            return 0;
        return bitmap.bmBitsPixel * bitmap.bmPlanes;
    }
    return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
}

// Keeps the bitmap while the depth stays the same. A change, say from 32 to 24 bits, discards
// every picture, since slots of the old bitmap mean nothing in the new one.
bool KalTextPictures::Prepare(HDC dc, int bits)
{
    if (m_bitmap && m_bits == bits)
        return true;
    if (m_dc) {
        SelectObject(m_dc, m_oldBitmap);
        DeleteDC(m_dc);
        // Cleared at once, as m_bitmap is below, so that a failed creation leaves nothing for the
        // destructor to free twice.
        m_dc = nullptr;
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    Clear();
    HDC memory = CreateCompatibleDC(dc);
    // Made compatible with dc, not with memory: a new memory context holds a monochrome bitmap,
    // and a bitmap compatible with it would be monochrome too.
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, kSide, kSide) : nullptr;
    if (!bitmap) {
        if (memory)
            DeleteDC(memory);
        return false;
    }
    m_dc = memory;
    m_bitmap = bitmap;
    m_oldBitmap = SelectObject(m_dc, m_bitmap);
    m_bits = bits;
    return true;
}

// Shelves from left to right, top to bottom; a full bitmap starts again empty.
bool KalTextPictures::Place(int width, int height, Slot& slot)
{
    // The second attempt starts on an emptied bitmap, where any size that Usable admits (at most
    // 512 x 256) fits into 1024 x 1024.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // With m_shelfX at 900 a picture 200 wide would end at 1100, past 1024, so a new shelf
        // opens below the tallest picture of this one.
        if (m_shelfX + width > kSide) {
            m_shelfY += m_shelfHeight;
            m_shelfX = 0;
            m_shelfHeight = 0;
        }
        if (m_shelfY + height <= kSide) {
            slot = {m_shelfX, m_shelfY};
            m_shelfX += width;
            if (height > m_shelfHeight)
                m_shelfHeight = height;
            return true;
        }
        Clear();
    }
    return false;
}

void KalTextPictures::Draw(HDC dc, const std::string& text, const RECT& rect, UINT format, COLORREF back)
{
    LOGFONTA font = {};
    if (!GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font)) {
        RECT r = rect;
        DrawTextA(dc, text.c_str(), int(text.size()), &r, format);
        return;
    }
    Draw(dc, text, rect, format, back, font);
}

// selectedFont must describe the font selected in dc: the key is built from the description, but
// the drawing uses the selected font.
void KalTextPictures::Draw(HDC dc, const std::string& text, const RECT& rect, UINT format, COLORREF back,
                           const LOGFONTA& selectedFont)
{
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // An unusable context yields 0 bits, so the next test falls back without calling Prepare.
    int bits = Usable(dc, format, width, height) ? BitsPerPixel(dc) : 0;
    if (bits < 24 || !Prepare(dc, bits)) {
        RECT r = rect;
        DrawTextA(dc, text.c_str(), int(text.size()), &r, format);
        return;
    }
    LOGFONTA font = selectedFont;
    HFONT selected = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    // Struck or underlined lines are left to DrawTextA: their strokes are not always held
    // inside the rectangle.
    if (font.lfStrikeOut || font.lfUnderline) {
        RECT r = rect;
        DrawTextA(dc, text.c_str(), int(text.size()), &r, format);
        return;
    }
    // The name's bytes after its end are not part of the font.
    size_t nameLength = strnlen(font.lfFaceName, LF_FACESIZE);
    std::memset(font.lfFaceName + nameLength, 0, LF_FACESIZE - nameLength);
    // Seven fields of four bytes each leave no padding, which matters because the key compares raw
    // bytes.
    struct {
        UINT format;
        int width, height, bkMode;
        COLORREF back, textColour, bkColour;
    } state = {format, width, height, GetBkMode(dc), back, GetTextColor(dc), GetBkColor(dc)};
    // The two fixed-size parts come first and the text last, so no separator is needed. For a
    // five-letter text the key has 60 + 28 + 5 = 93 bytes.
    std::string key(sizeof font + sizeof state + text.size(), '\0');
    std::memcpy(&key[0], &font, sizeof font);
    std::memcpy(&key[sizeof font], &state, sizeof state);
    std::memcpy(&key[sizeof font + sizeof state], text.data(), text.size());

    auto it = m_slots.find(key);
    if (it == m_slots.end()) {
        Slot slot;
        if (!Place(width, height, slot)) {
            RECT r = rect;
            DrawTextA(dc, text.c_str(), int(text.size()), &r, format);
            return;
        }
        RECT area = {slot.x, slot.y, slot.x + width, slot.y + height};
        HBRUSH brush = CreateSolidBrush(back);
        FillRect(m_dc, &area, brush);
        DeleteObject(brush);
        HGDIOBJ oldFont = SelectObject(m_dc, selected);
        SetTextColor(m_dc, state.textColour);
        SetBkColor(m_dc, state.bkColour);
        SetBkMode(m_dc, state.bkMode);
        SetTextAlign(m_dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        // Held inside its own place (the text is clipped to its rectangle wherever it is drawn).
        int saved = SaveDC(m_dc);
        IntersectClipRect(m_dc, area.left, area.top, area.right, area.bottom);
        DrawTextA(m_dc, text.c_str(), int(text.size()), &area, format);
        // Lifts the clip again; otherwise the next picture would be clipped to this one's area and
        // vanish.
        RestoreDC(m_dc, saved);
        // Releases the caller's font from m_dc, so its owner can delete it.
        SelectObject(m_dc, oldFont);
        // Stored only after drawing. The iterator is taken anew because Place may have emptied
        // m_slots.
        it = m_slots.emplace(std::move(key), slot).first;
    }
    BitBlt(dc, rect.left, rect.top, width, height, m_dc, it->second.x, it->second.y, SRCCOPY);
}
