// The clipboard formats through the real clipboard under Wine: the block's bytes, a read back
// in another window, blocks of the other format, a damaged block refused with a message, and
// what the clipboard holds kept between questions until the clipboard changes.
#include "KalClipboard.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "OmbraTermin.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kalwintest;

namespace {

// The task of testdata/objects/aufgabe_v3.hex.
std::unique_ptr<OmbraAufgabe> DigitsTask()
{
    auto a = std::make_unique<OmbraAufgabe>();
    a->SetLastModified(XDatum(1, 3, 2002), XTime(8, 0));
    a->SetVon(XDatum(4, 3, 2002));
    a->SetBis(XDatum(8, 3, 2002));
    a->SetTyp(3);
    a->SetAlarmBis(2);
    a->SetErledigt(1);
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "0123456789";
    text += "ABCD";
    a->SetText(String(text.c_str()));
    a->SetPrioritaet(5);
    return a;
}

std::vector<unsigned char> ClipboardBytes(HWND owner, KalClipboardFormat format)
{
    std::vector<unsigned char> bytes;
    if (!OpenClipboard(owner))
        return bytes;
    if (HANDLE memory = GetClipboardData(KalClipboardFormatId(format))) {
        const auto* p = static_cast<const unsigned char*>(GlobalLock(memory));
        bytes.assign(p, p + GlobalSize(memory));
        GlobalUnlock(memory);
    }
    CloseClipboard();
    return bytes;
}

// Empties the clipboard, then puts text on it when text is given (a window of another part of
// the program: the calendar's own writes are not involved).
void PutText(HWND owner, const char* text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    if (text) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::memcpy(GlobalLock(memory), text, std::strlen(text) + 1);
        GlobalUnlock(memory);
        ASSERT_NE(SetClipboardData(CF_TEXT, memory), nullptr);
    }
    CloseClipboard();
}

void PutRaw(HWND owner, KalClipboardFormat format, const std::vector<unsigned char>& bytes)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    ASSERT_NE(SetClipboardData(KalClipboardFormatId(format), memory), nullptr);
    CloseClipboard();
}

class KalClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (HWND& w : windows)
            w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr);
    }
    void TearDown() override
    {
        for (HWND w : windows)
            DestroyWindow(w);
    }
    HWND windows[2] = {};
};

TEST_F(KalClipboardTest, ACutTaskIsTheGoldenBlockAndReadsBackInAnotherWindow)
{
    EXPECT_NE(KalClipboardFormatId(KalClipboardObjectFormat), 0u);
    EXPECT_NE(KalClipboardFormatId(KalClipboardObjectFormat), KalClipboardFormatId(KalClipboardAufgabeFormat));
    EXPECT_EQ(KalClipboardFormatId(KalClipboardAufgabeFormat), RegisterClipboardFormatA("QuOmbra-Aufgabe"));

    const auto task = DigitsTask();
    ASSERT_EQ(KalClipboardWrite(windows[0], *task, 1), 1);
    EXPECT_TRUE(KalClipboardHasFormat(KalClipboardAufgabeFormat));
    EXPECT_FALSE(KalClipboardHasFormat(KalClipboardObjectFormat));
    const std::vector<unsigned char> golden = LoadHexFile("objects/clipboard_aufgabe_cut.hex");
    std::vector<unsigned char> bytes = ClipboardBytes(windows[0], KalClipboardAufgabeFormat);
    ASSERT_GE(bytes.size(), golden.size());
    bytes.resize(golden.size());   // the memory manager may round the block up
    EXPECT_EQ(bytes, golden);

    for (int pastes = 0; pastes < 2; ++pastes) {   // the block stays for another paste
        std::unique_ptr<OmbraObject> read;
        int32_t cut = 0;
        ASSERT_EQ(KalClipboardRead(windows[1], KalClipboardAufgabeFormat, read, &cut), KalClipboardOk);
        EXPECT_EQ(cut, 1);
        EXPECT_EQ(read->Compare(*task), 0);
    }
    // A task block is no block of the object format.
    std::unique_ptr<OmbraObject> none;
    EXPECT_EQ(KalClipboardRead(windows[1], KalClipboardObjectFormat, none, nullptr), KalClipboardNoData);
    EXPECT_FALSE(none);

    // A copied appointment replaces it.
    OmbraTermin meeting;
    meeting.SetText("Meeting");
    meeting.SetDatum(XDatum(2, 5, 2002));
    ASSERT_EQ(KalClipboardWrite(windows[1], meeting, 0), 1);
    EXPECT_FALSE(KalClipboardHasFormat(KalClipboardAufgabeFormat));
    std::unique_ptr<OmbraObject> read;
    int32_t cut = 7;
    ASSERT_EQ(KalClipboardRead(windows[0], KalClipboardObjectFormat, read, &cut), KalClipboardOk);
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(read->GetKalObjectType(), KalObjectTermin);
}

TEST_F(KalClipboardTest, ADamagedBlockIsRefusedAndTheUserIsTold)
{
    std::vector<unsigned char> block;
    ASSERT_EQ(KalClipboardBlock::Encode(*DigitsTask(), 0, block), KalClipboardOk);
    block[4] = 0xFF;   // n far past the end
    block[5] = 0xFF;
    PutRaw(windows[0], KalClipboardAufgabeFormat, block);
    std::unique_ptr<OmbraObject> read;
    const int result = KalClipboardRead(windows[1], KalClipboardAufgabeFormat, read, nullptr);
    EXPECT_EQ(result, KalClipboardTooShort);
    EXPECT_FALSE(read);

    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        KalClipboardTellRefused(windows[1], Instance(), result);
        KalClipboardTellRefused(windows[1], Instance(), KalClipboardBadType);   // silent
    }
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].find("cannot be pasted"), std::string::npos) << boxes.seen[0];
}

// Every change is seen at the next question: an own write at once, a change by another window
// once the thread has taken its messages (the clipboard listener's notice).
TEST_F(KalClipboardTest, WhatTheClipboardHoldsIsAskedAgainAfterEveryChange)
{
    struct Step {
        const char* what;
        int put;   // 0 empty, 1 text, 2 a task written by the calendar
        int text, aufgabe, object;
    };
    const Step steps[] = {
        {"emptied by another window", 0, 0, 0, 0},
        {"text from another window", 1, 1, 0, 0},
        {"a task of the calendar", 2, 0, 1, 0},
        {"emptied again by another window", 0, 0, 0, 0},
        {"a task of the calendar after an empty clipboard", 2, 0, 1, 0},
        {"text again from another window", 1, 1, 0, 0},
    };
    const auto task = DigitsTask();
    for (const Step& step : steps) {
        // Asked twice before: the answers are kept until the change.
        for (int ask = 0; ask < 2; ++ask) {
            KalClipboardHasText();
            KalClipboardHasFormat(KalClipboardAufgabeFormat);
            KalClipboardHasFormat(KalClipboardObjectFormat);
        }
        if (step.put == 2) {
            ASSERT_EQ(KalClipboardWrite(windows[0], *task, 0), 1);   // no messages taken
        } else {
            PutText(windows[1], step.put == 1 ? "Plain text" : nullptr);
            Pump();
        }
        EXPECT_EQ(KalClipboardHasText(), step.text) << step.what;
        EXPECT_EQ(KalClipboardHasFormat(KalClipboardAufgabeFormat), step.aufgabe) << step.what;
        EXPECT_EQ(KalClipboardHasFormat(KalClipboardObjectFormat), step.object) << step.what;
    }
}

}   // namespace
