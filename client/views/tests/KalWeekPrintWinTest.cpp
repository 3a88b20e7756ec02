// The week printout under Wine: dialog 135 driven by messages (its proposal of event rows, the
// refusal of a bad page count, the options read back), the refusal of minutes per row below 1,
// and the week drawn into metafiles: two tiles across, the day headers, the more-marker and an
// appointment's text in its day's calendar column.
#include "KalDaySelection.h"
#include "KalPrintRun.h"
#include "KalWeekPrint.h"
#include "KalWindowTestSupport.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kalwintest;

namespace {

// The tests add 0 to 6 to this date to reach the days of one week, so it has to be a Monday. It
// opens ISO week 11 of 2006; the days run from 13 to 19, so no day header can be taken for the
// week number.
const XDatum kMonday(13, 3, 2006);

// Stores the week anew for each test and hands it to the printout by pointer: the engine saves,
// termine and events hold what is read back, and source points into those two arrays. They are
// members so that they outlive the printout a test builds on source.
class KalWeekPrintTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        KalWindowFixture::SetUp();
        ASSERT_EQ(engine->Login("admin", kPassword), 1);
        annexId = AddCalendar(*engine, "Annex", "", 1)->GetId();
        for (OmbraBenutzer* k = engine->GetBenutzer(); k; k = k->GetNext())
            k->SetShow(1);
        // With rows of 30 minutes, 10:15 falls inside a row while 13:00 and 15:00 fall on row
        // boundaries. The first test needs both sorts, because it expects the times in front of
        // the text for the first and the bare text for the second.
        StoreAppointment("Budget review", kMonday + 1, 9 * 60, 10 * 60 + 15, kalId);
        StoreAppointment("Site visit", kMonday + 3, 13 * 60, 15 * 60, annexId);
        for (const char* text : {"Trade fair", "Inventory", "Away day"})
            StoreEvent(text, kMonday + 2, kalId);
        // The lists are read after the saves above, so that they contain what was stored.
        for (int day = 0; day < 7; ++day) {
            termine[size_t(day)] = engine->GetTermine(kMonday + day);
            events[size_t(day)] = engine->GetEreignisse(kMonday + day);
            source.termine[size_t(day)] = &termine[size_t(day)];
            source.events[size_t(day)] = &events[size_t(day)];
        }
        source.kalender = engine.get();
        // A date in the middle of the week: the headers are still expected to start on Monday.
        source.date = kMonday + 2;
        source.minutesPerRow = 30;
    }
    // Has to return void because of the ASSERT. A failed save leaves just this helper and SetUp
    // runs on, but googletest then skips the test body.
    void StoreAppointment(const char* text, XDatum day, int from, int to, int32_t kal)
    {
        OmbraTermin a;
        a.SetText(text);
        a.SetDatum(day);
        a.SetVon(KalMinuteTime(from));
        a.SetBis(KalMinuteTime(to));
        a.GetIdList().AddId(kal);
        ASSERT_EQ(engine->SaveObject(&a), 0);
    }
    void StoreEvent(const char* text, XDatum day, int32_t kal)
    {
        OmbraEreignis e;
        e.SetText(text);
        e.SetVon(day);
        e.SetBis(day);
        e.GetIdList().AddId(kal);
        ASSERT_EQ(engine->SaveObject(&e), 0);
    }

    int32_t annexId = 0;
    std::array<KalTerminList, 7> termine;
    std::array<KalEreignisList, 7> events;
    KalWeekPrintSource source;
};

// A text as the metafile recorded it. The position is in logical coordinates, which a shifted
// viewport origin does not change, so it compares directly with the positions of the print plan.
struct TextRecord {
    std::string text;
    int x = 0, y = 0;
};
std::vector<TextRecord> g_texts;
std::vector<POINT> g_origins;
int g_pictures = 0;
// Called by EnumEnhMetaFile once per record; sorts texts, viewport origins and pictures into the
// globals above, which DrawPage empties first. Returning 0 would end the enumeration early.
int CALLBACK Collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM)
{
    if (record->iType == EMR_EXTTEXTOUTW) {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // offString counts bytes from the start of the record, and the characters carry no
        // terminating zero, hence the cast to char and the loop over nChars. Narrowing to char is
        // enough for the ASCII texts looked for here.
        const auto* chars =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(record) + text->emrtext.offString);
        TextRecord t;
        for (DWORD i = 0; i < text->emrtext.nChars; ++i)
            t.text += char(chars[i]);
        t.x = text->emrtext.ptlReference.x;
        t.y = text->emrtext.ptlReference.y;
        g_texts.push_back(t);
    } else if (record->iType == EMR_SETVIEWPORTORGEX) {
        const auto* origin = reinterpret_cast<const EMRSETVIEWPORTORGEX*>(record);
        g_origins.push_back({origin->ptlOrigin.x, origin->ptlOrigin.y});
    } else if (record->iType == EMR_STRETCHDIBITS) {
        ++g_pictures;
    }
    return 1;
}
// Returns the first text in drawing order that begins with the prefix. The pointer leads into
// g_texts, so the next DrawPage makes it invalid.
const TextRecord* Find(const std::string& prefix)
{
    for (const TextRecord& t : g_texts)
        if (t.text.rfind(prefix, 0) == 0)
            return &t;
    return nullptr;
}

// Draws one page of the printout into a metafile and collects its records.
void DrawPage(KalWeekPrintout& printout, int page, int width, int height)
{
    // The screen serves as the reference device for the metafile's resolution and is needed just
    // for its creation. Without a file name the metafile stays in memory.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    printout.PrintPage(dc, page, width, height);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    g_texts.clear();
    g_origins.clear();
    g_pictures = 0;
    EnumEnhMetaFile(nullptr, emf, &Collect, nullptr, nullptr);
    DeleteEnhMetaFile(emf);
}

TEST_F(KalWeekPrintTest, TwoPagesAcrossTileOneDrawingWithHeadersEventsAndBoxesInPlace)
{
    KalWeekPrintOptions options;
    options.oneLine = 1;
    options.pagesAcross = 2;
    options.eventRows = 2;
    // 08:30 and 17:10 lie inside an hour on purpose: the plan has to widen them to full hours, 510
    // to 480 and 1030 to 1080.
    options.firstMinute = 8 * 60 + 30;
    options.lastMinute = 17 * 60 + 10;
    KalWeekPrintout printout(source, options, Instance(), false);
    const int W = 3000, H = 2100;
    ASSERT_EQ(printout.Prepare(nullptr, W, H), 2);
    const KalWeekPrintPlan& plan = printout.Plan();
    EXPECT_EQ(plan.firstMinute, 480);
    EXPECT_EQ(plan.lastMinute, 1080);
    ASSERT_EQ(printout.Calendars().size(), 2u);

    DrawPage(printout, 1, W, H);
    ASSERT_FALSE(g_origins.empty());
    EXPECT_EQ(g_origins.front().x, -W);   // the right half of the drawing
    EXPECT_EQ(g_origins.front().y, 0);

    DrawPage(printout, 0, W, H);
    ASSERT_FALSE(g_origins.empty());
    EXPECT_EQ(g_origins.front().x, 0);
    const TextRecord* week = Find("11");   // week 11 of 2006 in the time column's header
    ASSERT_NE(week, nullptr);
    EXPECT_LT(week->x, plan.timeWidth);
    for (int day = 0; day < 7; ++day) {
        const std::string header = KalWeekPrintDayHeader((kMonday + day).GetDay(), 3, XDatum::GetWeekDayName(day), "");
        const TextRecord* t = Find(header);
        ASSERT_NE(t, nullptr) << header;
        EXPECT_GE(t->x, plan.DayLeft(day)) << header;
        EXPECT_LT(t->x, plan.DayLeft(day) + plan.dayWidth) << header;
    }
    // Wednesday: two event rows of three events, the more-marker in the second.
    EXPECT_NE(Find("Trade fair"), nullptr);
    EXPECT_NE(Find("Inventory"), nullptr);
    EXPECT_EQ(Find("Away day"), nullptr);
    EXPECT_GE(g_pictures, 1);
    // The box from 09:00 to 10:15 on Tuesday in the first calendar's column, with its times.
    const TextRecord* box = Find("09:00-10:15: Budget review");
    // Prefix search makes this strict: the text must begin with the times. The box starts at
    // minute 540 and ends at 615, and its text must lie between those two heights.
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->x, plan.KalLeft(1, 0));
    EXPECT_LT(box->x, plan.KalLeft(1, 1));
    EXPECT_GE(box->y, plan.MinuteY(0, 540));
    EXPECT_LT(box->y, plan.MinuteY(0, 615));
    // Thursday 13:00-15:00 in the second column, on row boundaries: the text alone.
    const TextRecord* visit = Find("Site visit");
    // Find compares from the first character, so a hit also shows that no times stand in front of
    // the text.
    ASSERT_NE(visit, nullptr);
    EXPECT_GE(visit->x, plan.KalLeft(3, 1));
    EXPECT_LT(visit->x, plan.DayLeft(4));
}

TEST_F(KalWeekPrintTest, TwoLinesWithSundayPrintMondayToFridayAndSunday)
{
    KalWeekPrintOptions options;
    options.oneLine = 0;
    options.sunday = 1;
    KalWeekPrintout printout(source, options, Instance(), false);
    ASSERT_EQ(printout.Prepare(nullptr, 2100, 3000), 1);
    DrawPage(printout, 0, 2100, 3000);
    for (int day : {0, 1, 2, 3, 4, 6})
        EXPECT_NE(Find(KalWeekPrintDayHeader((kMonday + day).GetDay(), 3, XDatum::GetWeekDayName(day), "")), nullptr)
            << day;
    // Sunday replaces Saturday in the shared cell, so Saturday's header must not appear at all.
    EXPECT_EQ(Find(KalWeekPrintDayHeader((kMonday + 5).GetDay(), 3, "Saturday", "")), nullptr);
    const KalWeekPrintPlan& plan = printout.Plan();
    const TextRecord* thursday = Find(KalWeekPrintDayHeader((kMonday + 3).GetDay(), 3, "Thursday", ""));
    ASSERT_NE(thursday, nullptr);
    // In two lines the second block begins with Thursday.
    EXPECT_GE(thursday->y, plan.BlockTop(1));
}

TEST_F(KalWeekPrintTest, WithoutShownCalendarsTheDaysPrintWithoutColumns)
{
    // The lists in source still hold the appointments; their absence from the page comes from
    // hiding the calendars alone.
    for (OmbraBenutzer* k = engine->GetBenutzer(); k; k = k->GetNext())
        k->SetShow(0);
    KalWeekPrintOptions options;
    options.oneLine = 1;
    KalWeekPrintout printout(source, options, Instance(), false);
    ASSERT_EQ(printout.Prepare(nullptr, 3000, 2100), 1);
    EXPECT_EQ(printout.Plan().kalWidth, 0);
    DrawPage(printout, 0, 3000, 2100);
    EXPECT_NE(Find("13.03. Monday"), nullptr);
    EXPECT_EQ(Find("09:00-10:15: Budget review"), nullptr);
}

// Drives dialog 135: notes what it shows, types a refused page count first, then a good one.
struct DialogScript {
    bool seen = false, eventRowsEnabled = false;
    std::string eventRows, across, refusal;
    int step = 0;
};
DialogScript* g_dialog = nullptr;

std::string ItemOf(HWND dialog, int id)
{
    char text[100] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Runs on each timer tick inside the modal loops of the dialog and its message boxes, while the
// test itself waits in KalWeekPrintDialog. A tick does one thing: it answers a new refusal box, or
// it takes the dialog one step further.
VOID CALLBACK DriveDialog(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_dialog)
        return;
    // A refusal's message box first.
    for (HWND box = nullptr; (box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        // Boxes of other processes on the desktop are passed over. The property marks a box
        // already answered, so a later tick does not record it twice before the posted OK closes
        // it.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(box) || GetPropA(box, "answered"))
            continue;
        SetPropA(box, "answered", reinterpret_cast<HANDLE>(1));
        char text[512] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        g_dialog->refusal = text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
    }
    HWND dialog = FindWindowA("QUKalDlg", "Print the week-display");
    if (!dialog || !IsWindowVisible(dialog))
        return;
    if (g_dialog->step == 0) {
        g_dialog->seen = true;
        g_dialog->eventRows = ItemOf(dialog, 101);
        g_dialog->eventRowsEnabled = IsWindowEnabled(GetDlgItem(dialog, 101)) != 0;
        g_dialog->across = ItemOf(dialog, 1109);
        if (DWORD hold = ScreenshotHold())
            PumpFor(hold);
        SetDlgItemTextA(dialog, 1109, "0");
        g_dialog->step = 1;
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    } else if (g_dialog->step == 1 && !g_dialog->refusal.empty()) {
        SetDlgItemTextA(dialog, 1109, "2");
        // Twenty nines exceed even 64 bits, so this checks that an overflowing number is refused
        // and not cut down to some valid count.
        SetDlgItemTextA(dialog, 1110, "99999999999999999999");
        g_dialog->step = 2;
        // Emptied so that step 2 waits for a second refusal and cannot go on with the text of the
        // first.
        g_dialog->refusal.clear();
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    } else if (g_dialog->step == 2 && !g_dialog->refusal.empty()) {
        SetDlgItemTextA(dialog, 1110, "1");
        CheckDlgButton(dialog, 1071, BST_UNCHECKED);
        CheckRadioButton(dialog, 1011, 1012, 1011);
        g_dialog->step = 3;
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
}

TEST_F(KalWeekPrintTest, DialogProposesTheFullestDayAndRefusesBadPageCounts)
{
    KalWeekPrintOptions options;
    options.landscape = 1;
    DialogScript script;
    g_dialog = &script;
    // A timer without a window gets its id from the system, so the return value is what KillTimer
    // needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &DriveDialog);
    const int result = KalWeekPrintDialog(nullptr, Instance(), options, KalWeekPrintFullestDay(source, 0), "HH:mm");
    KillTimer(nullptr, timer);
    g_dialog = nullptr;
    EXPECT_TRUE(script.seen);
    // Wednesday holds three events, more than any other day, and that count is proposed as the
    // number of rows.
    EXPECT_EQ(script.eventRows, "3");
    EXPECT_TRUE(script.eventRowsEnabled);
    EXPECT_EQ(script.across, "1");
    // Step 3 is reached only through two refusals, one for 0 pages across and one for the
    // oversized count down.
    EXPECT_EQ(script.step, 3);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(options.pagesAcross, 2);
    EXPECT_EQ(options.pagesDown, 1);
    EXPECT_EQ(options.eventRows, 3);
    // Went in as 1, so the 0 shows that the dialog's controls were read back into the options.
    EXPECT_EQ(options.landscape, 0);
    EXPECT_EQ(options.oneLine, 1);
    EXPECT_EQ(options.firstMinute, 480);
}

TEST_F(KalWeekPrintTest, MinutesPerRowBelowOneRefuseThePrintWithAMessage)
{
    // Replaces the 30 from SetUp; 0 is the largest value that must be refused.
    source.minutesPerRow = 0;
    KalWeekPrintOptions options;
    BoxScript boxes;
    BoxAnswerer answerer(boxes);
    EXPECT_EQ(KalPrintWeek(nullptr, Instance(), options, source), 0);
    Pump();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].find("minutes per row are below 1"), std::string::npos) << boxes.seen[0];
}

}   // namespace
