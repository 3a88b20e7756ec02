// The search result list printed end to end: a search into the list on a logged-in calendar
// window, then the list's "&Print" onto the PostScript printer of scripts/print-to-pdf.sh,
// whose page text must hold the title row and the hits. Skipped outside the script.
#include "KalCommandIds.h"
#include "KalPrintRun.h"
#include "KalWindowTestSupport.h"
#include "OmbraTermin.h"
#include "PrintPdfSupport.h"
#include "SearchDialogs.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

using namespace kalwintest;

namespace {

struct SearchDrive {
    bool searched = false, listed = false;
};
SearchDrive* g_drive = nullptr;

// The search dialog: from 9 March 2026, into the list; then the list: "&Print", then closed.
VOID CALLBACK DriveSearch(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_drive)
        return;
    if (HWND search = FindWindowA("QUKalDlg", "Search"); search && IsWindowVisible(search) && !g_drive->searched) {
        g_drive->searched = true;
        SYSTEMTIME day = {};
        day.wYear = 2026, day.wMonth = 3, day.wDay = 9;
        SendDlgItemMessageA(search, 1084, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
        SendDlgItemMessageA(search, 1089, BM_CLICK, 0, 0);
        PostMessageA(search, WM_COMMAND, IDOK, 0);
        return;
    }
    HWND list = FindWindowA("QUKalDlg", "Result of the search");
    if (!list || !IsWindowVisible(list) || g_drive->listed)
        return;
    g_drive->listed = true;
    KalSetPrintDialogHook(printpdf::ChooseTestPrinter);
    SendMessageA(list, kResultListPrint, 0, 0);
    KalSetPrintDialogHook(nullptr);
    PostMessageA(list, WM_COMMAND, IDCANCEL, 0);
}

class ResultListPrintPdfTest : public KalWindowFixture {};

TEST_F(ResultListPrintPdfTest, TheResultListIsPrintedThroughWinesPostScriptDriver)
{
    const std::string ps = printpdf::PreparePrintout(
        "results", {"Page: 1", "Date", "Begin", "End", "Appointment", "Budget review", "Site visit", "3/9/2026"});
    if (ps.empty())
        GTEST_SKIP() << "run through scripts/print-to-pdf.sh";
    KalWindowOpeners openers;
    InstallSearchDialogs(openers);
    SetKalWindowOpeners(openers);
    const struct {
        int day, from, to;
        const char* text;
    } hits[] = {{9, 9, 10, "Budget review"}, {10, 14, 16, "Site visit"}};
    for (const auto& hit : hits) {
        OmbraTermin a;
        a.SetText(hit.text);
        a.SetDatum(XDatum(hit.day, 3, 2026));
        a.SetVon(XTime(hit.from, 0));
        a.SetBis(XTime(hit.to, 30));
        a.GetIdList().AddId(kalId);
        ASSERT_EQ(engine->SaveObject(&a), 0);
    }
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    window->SetDatum(XDatum(9, 3, 2026));
    SearchDrive drive;
    g_drive = &drive;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveSearch);
    window->ExecuteCommand(IDM_SEARCH);
    KillTimer(nullptr, timer);
    g_drive = nullptr;
    ASSERT_TRUE(drive.listed);
    DestroyWindow(window->GetHwnd());
}

}   // namespace
