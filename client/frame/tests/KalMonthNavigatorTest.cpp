// The month navigator in a real calendar window under Wine: clicks, arrows, keys, marks and
// today's circle, probed by pixel.
#include "KalCommandIds.h"
#include "KalMonthNavigator.h"
#include "KalWindowTestSupport.h"
#include "OmbraTermin.h"

#include <gtest/gtest.h>

using namespace kalwintest;

namespace {

class KalMonthNavigatorTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        KalWindowFixture::SetUp();
        KalPaneFactory panes;
        panes.monthNavigator = [](OmbraKalender* k) -> KalNavigatorPane* { return new KalMonthNavigator(k); };
        SetKalPaneFactory(panes);
    }

    KalMonthNavigator* Open()
    {
        window = OpenAsAdmin();
        if (!window)
            return nullptr;
        KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
        ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
        Pump();
        return dynamic_cast<KalMonthNavigator*>(window->GetMonthNavigator());
    }
    void Store(XDatum day)
    {
        OmbraTermin a;
        a.SetText("marked");
        a.SetDatum(day);
        a.SetVon(XTime(9, 0));
        a.SetBis(XTime(10, 0));
        a.GetIdList().AddId(kalId);
        ASSERT_EQ(engine->SaveObject(&a), 0);
    }
    // Counts the pixels of that colour in the date's number cell (as the window shows it now).
    int Pixels(KalMonthNavigator* nav, XDatum date, COLORREF colour, int grow = 0)
    {
        HWND hwnd = nav->GetWindow();
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const KalSheetRect cell = nav->Sheets().CellOf(date);
        EXPECT_LT(cell.left, cell.right);
        HDC dc = GetDC(hwnd);
        int count = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left - grow; x < cell.right + grow; ++x)
                if (GetPixel(dc, x, y) == colour)
                    ++count;
        ReleaseDC(hwnd, dc);
        return count;
    }
    void Click(KalMonthNavigator* nav, int x, int y)
    {
        SendMessageA(nav->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(nav->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
    }
    void Key(KalMonthNavigator* nav, int key)
    {
        SendMessageA(nav->GetWindow(), WM_KEYDOWN, WPARAM(key), 0);
        Pump();
    }

    KalWindow* window = nullptr;
};

TEST_F(KalMonthNavigatorTest, ClicksAndKeysSetTheCalendarWindowsDate)
{
    KalMonthNavigator* nav = Open();
    ASSERT_NE(nav, nullptr);
    ASSERT_TRUE(IsWindowVisible(nav->GetWindow()));
    window->SetDatum(XDatum(31, 1, 2006));
    Pump();
    EXPECT_EQ(nav->GetSelectedDate(), XDatum(31, 1, 2006));
    RedrawWindow(nav->GetWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_GE(nav->Sheets().Columns() * nav->Sheets().Rows(), 1);

    Key(nav, VK_NEXT);   // 31 January: the end of February
    EXPECT_EQ(nav->GetSelectedDate(), XDatum(28, 2, 2006));
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(28, 2, 2006));
    Key(nav, VK_RIGHT);
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(1, 3, 2006));
    Key(nav, VK_UP);
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(22, 2, 2006));

    // A click on a greyed day of the following month (the last cell of the first sheet)
    // selects it and brings its month into view.
    const XDatum shownFirst = KalMonthSheets::FirstShownDay(nav->Sheets().FirstMonth(), nav->Sheets().FirstYear());
    const XDatum greyed = shownFirst + 41;
    int x = 0, y = 0;
    nav->Sheets().SheetOrigin(0, x, y);
    const int cw = nav->Sheets().CharWidth();
    Click(nav, x + 18 * cw + 2, y + KalMonthSheets::FirstRowTop + 5 * KalMonthSheets::RowHeight + 3);
    EXPECT_EQ(window->GetKalender().GetDatum(), greyed);
    EXPECT_EQ(nav->GetSelectedDate(), greyed);
    EXPECT_LT(nav->Sheets().CellOf(greyed).left, nav->Sheets().CellOf(greyed).right);   // its month is shown
    nav->Sheets().SheetOrigin(0, x, y);

    // The arrows of the first sheet move the months shown.
    const int before = nav->Sheets().FirstMonth();
    Click(nav, x + 5, y + 10);
    EXPECT_EQ(nav->Sheets().FirstMonth(), before == 1 ? 12 : before - 1);
    Click(nav, x + nav->Sheets().SheetWidth() - 10, y + 10);
    EXPECT_EQ(nav->Sheets().FirstMonth(), before);
}

TEST_F(KalMonthNavigatorTest, MarkedDaysAreBlueAndTodayIsCircledInRed)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const XDatum today(now.wDay, now.wMonth, now.wYear);
    const XDatum marked = today.GetDay() > 15 ? today - 10 : today + 10;
    const XDatum plain = today.GetDay() > 15 ? today - 11 : today + 11;
    Store(marked);
    KalMonthNavigator* nav = Open();
    ASSERT_NE(nav, nullptr);
    window->SetDatum(today);
    nav->Reload(0, 0);
    Pump();

    EXPECT_GT(Pixels(nav, marked, RGB(0, 0, 255)), 0);   // blue text
    EXPECT_EQ(Pixels(nav, plain, RGB(0, 0, 255)), 0);
    EXPECT_GT(Pixels(nav, today, RGB(255, 0, 0), 1), 0);   // the red circle
    EXPECT_EQ(Pixels(nav, plain, RGB(255, 0, 0), 1), 0);

    // Selected and marked: blue behind the number; selected and not marked: black.
    window->SetDatum(marked);
    Pump();
    EXPECT_GT(Pixels(nav, marked, RGB(0, 0, 255)), 20);
    window->SetDatum(plain);
    Pump();
    EXPECT_GT(Pixels(nav, plain, RGB(0, 0, 0)), 20);

    // A new appointment shows once its month was forgotten.
    Store(plain);
    EXPECT_EQ(Pixels(nav, plain, RGB(0, 0, 255)), 0);
    nav->MonthChanged(plain, 0, 1);
    EXPECT_GT(Pixels(nav, plain, RGB(0, 0, 255)), 20);
    EXPECT_EQ(engine->GetLockDepth(), 0);

    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
}

}   // namespace

TEST_F(KalMonthNavigatorTest, AReloadTakesChangedMarkSettings)
{
    KalMonthNavigator* nav = Open();
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->Marks().Options().showTermin);
    window->GetSettings().SetOption("DayTabShowTermin", 0);
    window->GetSettings().SetOption("DayTabShowMode", 3);
    window->ExecuteCommand(IDM_REFRESH);
    EXPECT_FALSE(nav->Marks().Options().showTermin);
    EXPECT_EQ(nav->Marks().Options().mode, 3);
}
