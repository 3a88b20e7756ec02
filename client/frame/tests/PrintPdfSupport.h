#pragma once
// The printer of the end-to-end print tests (scripts/print-to-pdf.sh runs them): Wine's
// PostScript driver with our printer description, printing into the file named by its port,
// and the print dialog's answer that chooses it. A printout named N prints into N.ps in the
// script's folder and lists in N.expect the texts its page text must hold; the script turns
// every N.ps into N.pdf, N-<page>.png and N.txt and checks N.txt against N.expect.
#include "DesktopTest_win32.h"

#include <windows.h>
#include <commdlg.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace printpdf {

using desktop::WindowsPath;

inline const char* const kPrinter = "Tidora PS";
inline const char* const kDriver = "Tidora PostScript";
inline std::string g_port;

// Installs the printer (again) with port as its output file.
inline bool InstallPrinter(const std::string& ppd, const std::string& port)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegSetValueExA(key, port.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
    std::string dataFile = desktop::WindowsPath(ppd);
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kDriver);
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                             APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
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
    if (!added)
        return false;
    ClosePrinter(added);
    g_port = port;
    return true;
}

// The print dialog's answer: our printer chosen, one copy.
inline BOOL ChooseTestPrinter(PRINTDLGA* dialog)
{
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

// The printout named name: the printer installed to print into name.ps of the script's folder
// and the texts its page must hold written to name.expect. The PostScript file's path, empty
// when the test does not run through the script (or the printer cannot be installed).
inline std::string PreparePrintout(const std::string& name, const std::vector<std::string>& expected)
{
    const char* dir = std::getenv("TIDORA_PRINT_DIR");
    const char* ppd = std::getenv("TIDORA_PRINT_PPD");
    if (!dir || !*dir || !ppd || !*ppd)
        return {};
    const std::string base = std::string(dir) + "/" + name;
    std::ofstream expect(desktop::WindowsPath(base + ".expect"), std::ios::binary);
    for (const std::string& text : expected)
        expect << text << '\n';
    if (!expect)
        return {};
    return InstallPrinter(ppd, base + ".ps") ? base + ".ps" : std::string();
}

}   // namespace printpdf
