#pragma once
// The printer of the end-to-end print tests (scripts/print-to-pdf.sh): Wine's PostScript
// driver with our description, printing into the file named by its port; and the print
// dialog's stand-in that chooses it.
#include <windows.h>
#include <commdlg.h>
#include <winspool.h>

#include <cstring>
#include <string>

#include "DesktopTest_win32.h"

namespace printpdf {

using desktop::WindowsPath;

inline const char* const kPrinter = "Tidora PS";
inline const char* const kDriver = "Tidora PostScript";
inline std::string g_port;


// The printer of the test: Wine's PostScript driver with our description, printing into the
// file named by its port.
inline bool InstallPrinter(const std::string& ppd, const std::string& port) {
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
inline BOOL ChooseTestPrinter(PRINTDLGA* dialog) {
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

} // namespace printpdf
