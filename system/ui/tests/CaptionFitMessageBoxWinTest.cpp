// Message boxes under Wine: a long caption over a short text widens the box so the caption
// shows whole, with the contents still centred; a box that is wide enough stays as it is.
#include "CaptionFitMessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

struct BoxSeen {
    RECT box = {};
    RECT button = {};
    int answer = 0;
};

// Opens the box on a thread of its own, measures it once it is on the screen and presses OK.
BoxSeen ShowAndMeasure(const char* text, const char* caption, bool fitted)
{
    BoxSeen seen;
    std::thread opener([&] {
        seen.answer = fitted ? CaptionFitMessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR)
                             : MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
    });
    HWND box = nullptr;
    for (int i = 0; i < 1000 && !(box && IsWindowVisible(box)); ++i) {
        box = FindWindowA("#32770", caption);
        Sleep(10);
    }
    EXPECT_NE(box, nullptr);
    if (box) {
        GetWindowRect(box, &seen.box);
        GetWindowRect(GetDlgItem(box, IDOK), &seen.button);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    opener.join();
    return seen;
}

int Width(const RECT& r)
{
    return r.right - r.left;
}
int Centre(const RECT& r)
{
    return (r.left + r.right) / 2;
}

TEST(CaptionFitMessageBox, ALongCaptionWidensTheBoxAndKeepsItsContentsCentred)
{
    const char* caption = "Operation partly not complete! (a caption longer than its text)";
    BoxSeen plain = ShowAndMeasure("Internal Error!", caption, false);
    BoxSeen fitted = ShowAndMeasure("Internal Error!", caption, true);
    EXPECT_EQ(fitted.answer, IDOK);
    EXPECT_GE(Width(fitted.box), CaptionFitWidth(caption));
    EXPECT_GT(Width(fitted.box), Width(plain.box));
    EXPECT_NEAR(Centre(fitted.button), Centre(fitted.box), 4);
}

TEST(CaptionFitMessageBox, ABoxWideEnoughForItsCaptionIsLeftAlone)
{
    std::string text(120, 'x');
    BoxSeen plain = ShowAndMeasure(text.c_str(), "Note", false);
    BoxSeen fitted = ShowAndMeasure(text.c_str(), "Note", true);
    EXPECT_EQ(Width(fitted.box), Width(plain.box));
    EXPECT_EQ(Centre(fitted.button) - fitted.box.left, Centre(plain.button) - plain.box.left);
}

}   // namespace
