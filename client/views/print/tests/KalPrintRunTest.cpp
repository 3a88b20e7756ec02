// The print run under Wine: the dialog's record, a cancelled dialog, a printer that cannot be
// opened, and a printout drawn into an enhanced metafile of an A4 page.
#include "KalPrintRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Stands in for a real printout and records how it is called. The count in prepared lets a test
// show that a run ended before any layout was done, and Prepare reports two pages whatever the
// size.
class CountingPrintout : public KalPrintout {
public:
    int Prepare(HDC, int width, int height) override
    {
        ++prepared;
        // The parameters hide the fields of the same name, so this-> is needed to reach the
        // fields.
        this->width = width;
        this->height = height;
        return 2;
    }
    void PrintPage(HDC dc, int page, int width, int height) override
    {
        pages.push_back(page);
        RECT r = {10, 10, width - 10, 60};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    int prepared = 0;
    int width = 0, height = 0;
    std::vector<int> pages;
};

PRINTDLGA g_seen;
HGLOBAL g_names = nullptr;

// Copies the record as the run filled it, so that the test can check it afterwards, then answers
// FALSE as a cancelled print dialog does.
BOOL Cancel(PRINTDLGA* dialog)
{
    g_seen = *dialog;
    return FALSE;
}

// A printer that does not exist: the run cannot make its device context.
BOOL NoSuchPrinter(PRINTDLGA* dialog)
{
    const char driver[] = "winspool", device[] = "No such printer 7f3a", port[] = "nul:";
    // One block holds the DEVNAMES header and the three strings behind it. Each sizeof counts the
    // terminating zero, so the strings can be copied whole and each offset follows from the one
    // before.
    const size_t size = sizeof(DEVNAMES) + sizeof driver + sizeof device + sizeof port;
    g_names = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* names = static_cast<DEVNAMES*>(GlobalLock(g_names));
    char* base = reinterpret_cast<char*>(names);
    names->wDriverOffset = sizeof(DEVNAMES);
    names->wDeviceOffset = WORD(names->wDriverOffset + sizeof driver);
    names->wOutputOffset = WORD(names->wDeviceOffset + sizeof device);
    names->wDefault = 0;
    std::memcpy(base + names->wDriverOffset, driver, sizeof driver);
    std::memcpy(base + names->wDeviceOffset, device, sizeof device);
    std::memcpy(base + names->wOutputOffset, port, sizeof port);
    GlobalUnlock(g_names);
    // The handle goes to the run, which has to free it; g_names keeps a copy only so that the test
    // can ask about it later.
    dialog->hDevNames = g_names;
    return TRUE;
}

// Clears the hook in its destructor, so it is also removed when an ASSERT leaves the test early
// and cannot reach into the next test.
struct HookReset {
    ~HookReset() { KalSetPrintDialogHook(nullptr); }
};

TEST(KalPrintRun, TheDialogIsAskedWithThePrintoutsFlagsAndACancelPrintsNothing)
{
    HookReset reset;
    KalSetPrintDialogHook(Cancel);
    CountingPrintout printout;
    EXPECT_EQ(KalPrintRun(nullptr, printout, GetModuleHandleA(nullptr)), 0);
    EXPECT_EQ(printout.prepared, 0);
    EXPECT_EQ(g_seen.lStructSize, sizeof(PRINTDLGA));
    EXPECT_EQ(g_seen.Flags, DWORD(PD_NOSELECTION | PD_NOPAGENUMS | PD_COLLATE | PD_NOWARNING | PD_USEDEVMODECOPIES |
                                  PD_HIDEPRINTTOFILE));
    EXPECT_EQ(g_seen.nFromPage, 1);
    EXPECT_EQ(g_seen.nToPage, 100);
    EXPECT_EQ(g_seen.nMinPage, 1);
    EXPECT_EQ(g_seen.nMaxPage, 100);
    EXPECT_EQ(g_seen.nCopies, 1);
}

TEST(KalPrintRun, APrinterThatCannotBeOpenedPrintsNothingAndFreesTheDialogsMemory)
{
    HookReset reset;
    KalSetPrintDialogHook(NoSuchPrinter);
    CountingPrintout printout;
    EXPECT_EQ(KalPrintRun(nullptr, printout, GetModuleHandleA(nullptr)), 0);
    EXPECT_EQ(printout.prepared, 0);
    EXPECT_EQ(GlobalFlags(g_names), UINT(GMEM_INVALID_HANDLE));   // freed by the run
}

TEST(KalPrintRun, APrintoutDrawsIntoAMetafileOfAnA4Page)
{
    HDC screen = GetDC(nullptr);
    RECT a4 = {0, 0, 21000, 29700};   // hundredths of a millimetre
    // Without a file name the metafile is kept in memory.
    HDC dc = CreateEnhMetaFileA(screen, nullptr, &a4, nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    int width = 0, height = 0;
    KalPrintableSize(dc, width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    CountingPrintout printout;
    EXPECT_EQ(printout.Prepare(dc, width, height), 2);
    printout.PrintPage(dc, 0, width, height);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER header = {};
    ASSERT_NE(GetEnhMetaFileHeader(emf, sizeof header, &header), 0u);
    // The header and the end record already make two, so a higher count means that something was
    // recorded between them.
    EXPECT_GT(header.nRecords, 2u);
    DeleteEnhMetaFile(emf);
}

}   // namespace
