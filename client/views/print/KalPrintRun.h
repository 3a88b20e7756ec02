#pragma once
// KalPrintRun: the print run every printout of the client goes through. Win32 only.
//
// A printout (KalPrintout) draws into a device context of a given printable size; it is told
// the size once (Prepare, which answers the number of pages) and then draws page after page.
// It never asks the device itself, so a test hands it an enhanced-metafile or memory DC of a
// page of the printer's size and looks at what it drew.
//
// KalPrintRun(owner, printout, module):
//   1. the print dialog (PrintDlgA) owned by owner: no selection, no page numbers, collated,
//      no warning without a printer, copies through the device mode, no "print to file";
//      pages 1 to 100 within 1 to 100, one copy. Cancelled: the dialog's device mode and names
//      are freed and nothing else happens (answer 0);
//   2. the wait window (SysWait) "Printing" / "Please wait..";
//   3. a device context from the chosen driver, device and device mode; none: nothing is
//      printed and the wait window closes (answer 0, no message);
//   4. the document "Calendar" with the printout's pages (KalPrintDocument);
//   5. the device context, the wait window and the dialog's memory go.
// The texts are the resources of module (KalPrint.rc linked into the program).
#include <windows.h>
#include <commdlg.h>

#include <string>

class KalPrintout {
public:
    virtual ~KalPrintout() = default;
    // Before the first page: the device and its printable size. Answers the number of pages;
    // 0 (or less) gives a document without pages.
    virtual int Prepare(HDC dc, int width, int height) = 0;
    // Draws page (0 = the first) with the origin at the printable area's top left corner.
    virtual void PrintPage(HDC dc, int page, int width, int height) = 0;
};

// The printable size of a printer: physical size less twice the physical offset. A device
// without physical measures (a metafile or memory DC) gives its HORZRES and VERTRES.
void KalPrintableSize(HDC dc, int& width, int& height);

// One document of all pages of the printout on a printer's device context (StartDocA, a
// StartPage and EndPage per page, EndDoc; AbortDoc when the device refuses a step). 1 printed,
// 0 refused.
int KalPrintDocument(HDC dc, const char* documentName, KalPrintout& printout);

// The whole run as above: 1 printed, 0 cancelled or not printed.
int KalPrintRun(HWND owner, KalPrintout& printout, HINSTANCE module);

// A run with texts of its own, and a page orientation: with orientation DMORIENT_PORTRAIT or
// DMORIENT_LANDSCAPE the chosen printer's device mode is set to it (DocumentPropertiesA on the
// printer opened with OpenPrinterA) before the device context is made; 0 keeps the dialog's.
struct KalPrintJob {
    std::string documentName;
    std::string waitCaption;
    std::string waitMessage;
    int orientation = 0;
};
int KalPrintRun(HWND owner, KalPrintout& printout, const KalPrintJob& job);

// For tests: replaces the print dialog. The hook gets the dialog's record as the run filled it
// and answers as PrintDlgA would (it may set hDevMode and hDevNames; the run frees them). null
// restores the dialog.
using KalPrintDialogHook = BOOL (*)(PRINTDLGA* dialog);
void KalSetPrintDialogHook(KalPrintDialogHook hook);
