#pragma once
// Box texts drawn from pictures kept by the view: DrawTextA of a text into a rectangle that was
// just filled with one colour gives the same pixels wherever the rectangle lies, so the first
// drawing of a text (font, format, colours, size) is made once into a picture of its own and
// every later one copies that picture. A busy week repaints about a thousand boxes whose
// texts are laid out word by word; copying them is several times cheaper.
//
// Draw(dc, text, rect, format, back): as DrawTextA(dc, text, rect, format) over a rect filled
//   with `back` just before, with the dc's selected font, text colour, background mode and
//   colour. Taken from a picture only on a raster context of at least 24 bits per pixel, in
//   MM_TEXT without a world transform, left-top text alignment, no character extra and a
//   format without DT_NOCLIP or DT_CALCRECT (the text then stays inside rect), in a font that
//   is neither struck nor underlined (those strokes may reach past rect); otherwise, and for
//   rectangles larger than a picture may be, DrawTextA draws it.
// The pictures share one bitmap (a single GDI object, 1024 x 1024 pixels); when it is full, it
// is emptied and filled again. Every input of the drawing is part of a picture's key, so a
// picture never shows anything but what DrawTextA would draw.
#include <windows.h>

#include <string>
#include <unordered_map>

class KalTextPictures {
public:
    KalTextPictures() = default;
    KalTextPictures(const KalTextPictures&) = delete;
    KalTextPictures& operator=(const KalTextPictures&) = delete;
    ~KalTextPictures();

    void Draw(HDC dc, const std::string& text, const RECT& rect, UINT format, COLORREF back);
    // The same with the selected font's description given by the caller (it made the font from
    // it), which saves asking the font for it at every box.
    void Draw(HDC dc, const std::string& text, const RECT& rect, UINT format, COLORREF back,
              const LOGFONTA& selectedFont);
    void Clear();
    size_t Count() const { return m_slots.size(); }

    static constexpr int kSide = 1024;                        // the shared bitmap's width and height
    static constexpr int kMaxWidth = 512, kMaxHeight = 256;   // the largest picture

private:
    struct Slot {
        int x, y;
    };
    bool Usable(HDC dc, UINT format, int width, int height) const;
    static int BitsPerPixel(HDC dc);
    bool Prepare(HDC dc, int bits);
    bool Place(int width, int height, Slot& slot);

    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    int m_bits = 0;                                      // bits per pixel of the shared bitmap
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;   // where the next picture goes
    std::unordered_map<std::string, Slot> m_slots;
};
