// The box texts' pictures under Wine: every text drawn through KalTextPictures, first and from
// its picture, at its own place and elsewhere, gives the pixels DrawTextA gives over the same
// fill; a full shared bitmap starts again; contexts it cannot copy into get DrawTextA itself.
#include "KalDayDrawing.h"
#include "KalTextPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every rectangle a test draws must lie inside this size, as Pixels() compares the whole bitmap
// and nothing else. The largest right and bottom edges of the first test are 333 + 200 = 533 and
// 171 + 60 = 231.
constexpr int kWidth = 640, kHeight = 300;

// A memory context with its own bitmap, which the destructor frees. Each test keeps two of them,
// one for DrawTextA and one for KalTextPictures, and prepares both alike before comparing their
// pixels. Loops take them by pointer, so that no copy frees the same handles again.
class Canvas {
public:
    Canvas()
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen's context because a new memory context holds a monochrome bitmap of
        // one pixel, and a bitmap compatible with that would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);
    }
    ~Canvas()
    {
        // The first bitmap goes back in before the deletions, since GDI does not delete a bitmap
        // that is still selected into a context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(const RECT& r, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    std::vector<BYTE> Pixels() const
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // At 32 bits a pixel the rows need no padding: 640 * 4 = 2560 bytes a row, 768000 for 300
        // rows. Both canvases are read in the same row order, so the vectors can be compared
        // directly.
        std::vector<BYTE> bits(size_t(kWidth) * kHeight * 4);
        GetDIBits(dc, bitmap, 0, kHeight, bits.data(), &info, DIB_RGB_COLORS);
        return bits;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

struct Case {
    const char* text;
    int width, height;
    COLORREF back;
};

TEST(KalTextPicturesTest, EveryTextLooksAsDrawTextDrewItFirstAndFromItsPicture)
{
    const Case cases[] = {
        {"09:10-10:40: Appointment 12", 200, 40, RGB(255, 255, 255)},
        {"09:10-10:40: Appointment 12", 60, 40, RGB(255, 255, 255)},
        {"09:10-10:40: Appointment 12", 3, 52, RGB(255, 255, 255)},   // narrower than a letter
        {"09:10-10:40: Appointment 12", 1, 11, RGB(128, 128, 128)},
        {"Board meeting with the bank about the loan", 90, 24, RGB(128, 128, 128)},
        {"", 40, 12, RGB(255, 255, 255)},
        {"Tab\tand  two  blanks", 120, 30, RGB(255, 255, 255)},
        {"Line one\r\nLine two\nthree", 100, 60, RGB(255, 255, 255)},
        {"&Prefix && ampersand", 150, 14, RGB(255, 255, 255)},
        {"W\xE4sche f\xFCr M\xFCller", 70, 40, RGB(255, 255, 255)},
    };
    // The second font is the struck one, which gets no pictures. The count after the loops
    // therefore expects two fonts times ten cases, 20 pictures.
    HFONT fonts[] = {KalMakeFont("Arial", 12, 400), KalMakeFont("Arial", 12, 700, true), KalMakeFont("Arial", 19, 400)};
    const UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    // One object serves all fonts, cases and places, so a picture found under the wrong text,
    // size, font or fill would show as a pixel difference, and the final count covers the whole
    // run.
    KalTextPictures pictures;
    Canvas expected, actual;
    for (HFONT font : fonts)
        for (const Case& c : cases)
            for (POINT at : {POINT{10, 10}, POINT{10, 10}, POINT{333, 171}}) {   // first, again, elsewhere
                SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             " at " + std::to_string(at.x));
                const RECT all = {0, 0, kWidth, kHeight};
                RECT rect = {at.x, at.y, at.x + c.width, at.y + c.height};
                for (Canvas* canvas : {&expected, &actual}) {
                    // The clip region of the previous round has to go first: it would hold back
                    // the fill of the whole canvas, and IntersectClipRect can only make a region
                    // smaller.
                    SelectClipRgn(canvas->dc, nullptr);
                    canvas->Fill(all, RGB(40, 90, 200));
                    // The rectangle gets the same colour that Draw is told as its background,
                    // while the surroundings stay blue, so a picture copied beyond its rectangle
                    // would show in the comparison.
                    canvas->Fill(rect, c.back);
                    // Painted as the views paint: inside a clip region (a column's).
                    IntersectClipRect(canvas->dc, at.x - 5, at.y - 5, at.x + 250, kHeight);
                    SelectObject(canvas->dc, font);
                    SetTextColor(canvas->dc, RGB(0, 0, 0));
                }
                // DrawTextA takes a writable rectangle, so it gets a copy and Draw still receives
                // the untouched one.
                RECT r = rect;
                DrawTextA(expected.dc, c.text, -1, &r, format);
                pictures.Draw(actual.dc, c.text, rect, format, c.back);
                EXPECT_TRUE(expected.Pixels() == actual.Pixels());
            }
    // Each text once per font that is not struck (that one is drawn by DrawTextA): the second
    // and the third drawing came from the picture.
    EXPECT_EQ(pictures.Count(), 2 * std::size(cases));
    // Both contexts still hold the last font. A stock font takes its place so that the fonts can
    // be deleted.
    for (Canvas* canvas : {&expected, &actual})
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
    for (HFONT font : fonts)
        DeleteObject(font);
}

TEST(KalTextPicturesTest, AFullBitmapStartsAgainAndDrawsTheSame)
{
    HFONT font = KalMakeFont("Arial", 14, 400);
    KalTextPictures pictures;
    Canvas expected, actual;
    const int w = KalTextPictures::kMaxWidth, h = KalTextPictures::kMaxHeight;
    // Whole pictures of the largest size that fit into the square bitmap; each division drops the
    // part left over. The loop runs up to and including this number, so it draws one text more
    // than there is room for, and the number in each text makes it a picture of its own.
    const int fit = (KalTextPictures::kSide / w) * (KalTextPictures::kSide / h);
    for (int i = 0; i <= fit; ++i) {
        std::string text = "Picture " + std::to_string(i);
        // Asks for the largest picture but keeps a margin of 5 on the canvas, so a rectangle is
        // never more than 630 by 290.
        RECT rect = {5, 5, 5 + std::min(w, kWidth - 10), 5 + std::min(h, kHeight - 10)};
        for (Canvas* canvas : {&expected, &actual}) {
            canvas->Fill({0, 0, kWidth, kHeight}, RGB(255, 255, 255));
            SelectObject(canvas->dc, font);
        }
        RECT r = rect;
        DrawTextA(expected.dc, text.c_str(), -1, &r, DT_WORDBREAK);
        pictures.Draw(actual.dc, text, rect, DT_WORDBREAK, RGB(255, 255, 255));
        EXPECT_TRUE(expected.Pixels() == actual.Pixels()) << text;
    }
    EXPECT_LT(pictures.Count(), size_t(fit + 1));   // emptied once on the way
    EXPECT_GE(pictures.Count(), 1u);
    for (Canvas* canvas : {&expected, &actual})
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// A metafile keeps the text as text (no picture is made for it).
TEST(KalTextPicturesTest, AMetafileGetsTheTextItself)
{
    HDC screen = GetDC(nullptr);
    // Without a file name the metafile is kept in memory, so nothing is left on disk.
    HDC meta = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(meta, nullptr);
    KalTextPictures pictures;
    pictures.Draw(meta, "Board meeting", {0, 0, 200, 20}, DT_WORDBREAK, RGB(255, 255, 255));
    // Closing ends the recording and gives up the context; only the returned handle can be
    // enumerated, and it has to be deleted separately.
    HENHMETAFILE file = CloseEnhMetaFile(meta);
    int texts = 0;
    // The callback captures nothing, as it must convert to a plain function pointer, so the
    // counter travels through the LPARAM. Returning 1 goes on to the next record. No context is
    // needed because the records are only looked at, not played.
    EnumEnhMetaFile(
        nullptr, file,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM count) -> int {
            if (record->iType == EMR_EXTTEXTOUTW || record->iType == EMR_EXTTEXTOUTA)
                ++*reinterpret_cast<int*>(count);
            return 1;
        },
        &texts, nullptr);
    DeleteEnhMetaFile(file);
    EXPECT_GE(texts, 1);
    EXPECT_EQ(pictures.Count(), 0u);
}

}   // namespace
