// The end-to-end print: the task pane prints through the print run onto a real printer of
// Wine's PostScript driver whose port is a file (scripts/print-to-pdf.sh sets the file and
// turns it into a PDF and PNG afterwards). Without TIDORA_PRINT_PS the test is skipped.
#include "DesktopTest_win32.h"
#include "KalPrintRun.h"
#include "KalTaskPane.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"

#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace kalwintest;
using desktop::WindowsPath;

namespace {

const char* const kPrinter = "Tidora PS";
const char* const kDriver = "Tidora PostScript";
std::string g_port;

// The printer of the test: Wine's PostScript driver with our description, printing into the
// file named by its port.
bool InstallPrinter(const std::string& ppd, const std::string& port) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegSetValueExA(key, port.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
    std::string dataFile = WindowsPath(ppd);
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kDriver);
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
        return false;
    HANDLE old = nullptr;
    if (OpenPrinterA(const_cast<char*>(kPrinter), &old, nullptr)) {
        DeletePrinter(old);
        ClosePrinter(old);
    }
    PRINTER_INFO_2A printer = {};
    printer.pPrinterName = const_cast<char*>(kPrinter);
    printer.pPortName = const_cast<char*>(port.c_str());
    printer.pDriverName = const_cast<char*>(kDriver);
    printer.pPrintProcessor = const_cast<char*>("WinPrint");
    printer.pDatatype = const_cast<char*>("RAW");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    if (!added) return false;
    ClosePrinter(added);
    return true;
}

// The print dialog's answer: our printer chosen, one copy.
BOOL ChooseTestPrinter(PRINTDLGA* dialog) {
    const std::string driver = "winspool", device = kPrinter;
    const size_t size = sizeof(DEVNAMES) + driver.size() + device.size() + g_port.size() + 3;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* names = static_cast<DEVNAMES*>(GlobalLock(memory));
    char* base = reinterpret_cast<char*>(names);
    names->wDriverOffset = sizeof(DEVNAMES);
    names->wDeviceOffset = WORD(names->wDriverOffset + driver.size() + 1);
    names->wOutputOffset = WORD(names->wDeviceOffset + device.size() + 1);
    std::memcpy(base + names->wDriverOffset, driver.c_str(), driver.size() + 1);
    std::memcpy(base + names->wDeviceOffset, device.c_str(), device.size() + 1);
    std::memcpy(base + names->wOutputOffset, g_port.c_str(), g_port.size() + 1);
    GlobalUnlock(memory);
    dialog->hDevNames = memory;
    return TRUE;
}

class KalTaskPrintPdfTest : public KalWindowFixture {};

TEST_F(KalTaskPrintPdfTest, TheTaskListIsPrintedThroughWinesPostScriptDriver) {
    const char* ps = getenv("TIDORA_PRINT_PS");
    const char* ppd = getenv("TIDORA_PRINT_PPD");
    if (!ps || !*ps || !ppd || !*ppd) GTEST_SKIP() << "run through scripts/print-to-pdf.sh";
    g_port = ps;
    ASSERT_TRUE(InstallPrinter(ppd, g_port)) << GetLastError();

    const XDatum day(15, 3, 2006);
    struct Entry {
        const char* text;
        int days;   // the due day, days after the shown date
        int done, priority, typ;
    };
    const Entry entries[] = {
        {"Prepare agenda", 0, 0, 2, 1},
        {"Sign contract", 0, 1, 0, 0},
        {"Overdue invoice", -3, 0, 0, 3},
        {"Order parts\r\nfrom the usual supplier", 0, 0, 7, 2},
    };
    for (const Entry& e : entries) {
        OmbraAufgabe t;
        t.SetText(String(e.text));
        t.SetVon(day + e.days);
        t.SetBis(day + e.days);
        t.SetErledigt(e.done);
        t.SetPrioritaet(e.priority);
        t.SetTyp(e.typ);
        t.GetIdList().AddId(kalId);
        ASSERT_EQ(engine->SaveObject(&t), 0);
    }
    KalPaneFactory panes;
    panes.taskPane = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskPane(k); };
    SetKalPaneFactory(panes);
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    window->SetDatum(day);
    auto* pane = dynamic_cast<KalTaskPane*>(window->GetTaskPane());
    ASSERT_NE(pane, nullptr);
    pane->Reload(0, 0);
    ASSERT_EQ(pane->Rows().Count(), 4);

    KalSetPrintDialogHook(ChooseTestPrinter);
    pane->Print();
    KalSetPrintDialogHook(nullptr);
    Pump();
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(WindowsPath(ps), ec), 1000u) << ps;
}

} // namespace
