/*
 * Takes a printout from the print dialog to a finished document in the printer's queue.
 * KalPrintRun shows the dialog, has SetOrientation adjust the device mode, makes a device context
 * from what the dialog chose and hands it to KalPrintDocument, which calls Prepare once and then
 * PrintPage for page after page. The PRINTDLGA record carries the state from step to step: its two
 * global memory blocks belong to the run and must stay until the device context is made. The
 * dialog hook is the one thing kept between runs.
 */
#include "KalPrintRun.h"

#include <winspool.h>

#include <memory>
#include <string>

#include "KalPrintTexts.h"
#include "ResString.h"
#include "SysWait.h"

namespace {

KalPrintDialogHook g_dialogHook = nullptr;

// The device context of the printer the dialog chose; null when none can be made.
HDC PrinterDc(const PRINTDLGA& dialog)
{
    if (!dialog.hDevNames)
        return nullptr;
    auto* names = static_cast<DEVNAMES*>(GlobalLock(dialog.hDevNames));
    if (!names)
        return nullptr;
    // The offsets in DEVNAMES count characters from the start of the block, bytes in the ANSI
    // record, hence the char pointer as base.
    const char* base = reinterpret_cast<const char*>(names);
    // Without a device mode, CreateDCA gets null and the driver's default settings apply.
    DEVMODEA* mode = dialog.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(dialog.hDevMode)) : nullptr;
    HDC dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode);
    if (mode)
        GlobalUnlock(dialog.hDevMode);
    GlobalUnlock(dialog.hDevNames);
    return dc;
}

void FreeDialogMemory(PRINTDLGA& dialog)
{
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    // Cleared handles make a second call harmless.
    dialog.hDevMode = nullptr;
    dialog.hDevNames = nullptr;
}

// The device mode of the dialog set to the orientation, through the printer's driver. A dialog
// that chose a printer without a device mode gets the driver's own, so that the orientation
// still reaches the device context.
void SetOrientation(HWND owner, PRINTDLGA& dialog, int orientation)
{
    if (!orientation || !dialog.hDevNames)
        return;
    auto* names = static_cast<DEVNAMES*>(GlobalLock(dialog.hDevNames));
    if (!names)
        return;
    char* device = reinterpret_cast<char*>(names) + names->wDeviceOffset;
    HANDLE printer = nullptr;
    if (OpenPrinterA(device, &printer, nullptr) && printer) {
        if (!dialog.hDevMode) {
            // Asked with mode 0, the driver answers the bytes it needs. That includes its private
            // data behind the DEVMODEA, so sizeof would be too small.
            const LONG size = DocumentPropertiesA(owner, printer, device, nullptr, nullptr, 0);
            if (size > 0) {
                HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
                auto* mode = memory ? static_cast<DEVMODEA*>(GlobalLock(memory)) : nullptr;
                // The dialog's record takes over the block only once the driver has filled it;
                // otherwise the block is unlocked if need be and freed here.
                if (mode && DocumentPropertiesA(owner, printer, device, mode, nullptr, DM_OUT_BUFFER) == IDOK) {
                    GlobalUnlock(memory);
                    dialog.hDevMode = memory;
                } else if (memory) {
                    if (mode)
                        GlobalUnlock(memory);
                    GlobalFree(memory);
                }
            }
        }
        auto* mode = dialog.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(dialog.hDevMode)) : nullptr;
        if (mode) {
            mode->dmFields = DM_ORIENTATION;
            mode->dmOrientation = short(orientation);
            DocumentPropertiesA(owner, printer, device, mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER);
            GlobalUnlock(dialog.hDevMode);
        }
        ClosePrinter(printer);
    }
    GlobalUnlock(dialog.hDevNames);
}

}   // namespace

void KalSetPrintDialogHook(KalPrintDialogHook hook)
{
    g_dialogHook = hook;
}

void KalPrintableSize(HDC dc, int& width, int& height)
{
    // The physical measures are 0 on a device that is no printer. An example for a printer: 4960
    // wide with an offset of 100 gives 4760, the same margin being taken off both sides.
    const int physicalWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    const int physicalHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    if (physicalWidth > 0 && physicalHeight > 0) {
        width = physicalWidth - 2 * GetDeviceCaps(dc, PHYSICALOFFSETX);
        height = physicalHeight - 2 * GetDeviceCaps(dc, PHYSICALOFFSETY);
    } else {
        width = GetDeviceCaps(dc, HORZRES);
        height = GetDeviceCaps(dc, VERTRES);
    }
}

int KalPrintDocument(HDC dc, const char* documentName, KalPrintout& printout)
{
    int width = 0, height = 0;
    KalPrintableSize(dc, width, height);
    DOCINFOA doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = documentName;
    if (StartDocA(dc, &doc) <= 0)
        return 0;
    // Prepare runs after StartDocA, so a refused document never reaches it. With 0 pages the loop
    // is skipped and the result depends on EndDoc alone.
    const int pages = printout.Prepare(dc, width, height);
    for (int page = 0; page < pages; ++page) {
        if (StartPage(dc) <= 0) {
            AbortDoc(dc);
            return 0;
        }
        // Saving and restoring around each page keeps the origin, clipping and selected objects of
        // one page from leaking into the next.
        const int saved = SaveDC(dc);
        printout.PrintPage(dc, page, width, height);
        RestoreDC(dc, saved);
        if (EndPage(dc) <= 0) {
            AbortDoc(dc);
            return 0;
        }
    }
    return EndDoc(dc) > 0 ? 1 : 0;
}

int KalPrintRun(HWND owner, KalPrintout& printout, HINSTANCE module)
{
    KalPrintJob job;
    // The job's orientation stays 0 here, so SetOrientation leaves the dialog's choice alone.
    job.documentName = LoadResString(module, IDS_PRINT_DOCUMENT);
    job.waitCaption = LoadResString(module, IDS_PRINT_WAIT_CAPTION);
    job.waitMessage = LoadResString(module, IDS_PRINT_WAIT_MESSAGE);
    return KalPrintRun(owner, printout, job);
}

int KalPrintRun(HWND owner, KalPrintout& printout, const KalPrintJob& job)
{
    PRINTDLGA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.Flags =
        PD_NOSELECTION | PD_NOPAGENUMS | PD_COLLATE | PD_NOWARNING | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE;
    dialog.nFromPage = 1;
    dialog.nToPage = 100;
    dialog.nMinPage = 1;
    dialog.nMaxPage = 100;
    dialog.nCopies = 1;
    const BOOL chosen = g_dialogHook ? g_dialogHook(&dialog) : PrintDlgA(&dialog);
    if (!chosen) {
        // A dialog that was cancelled may still have left memory in the record.
        FreeDialogMemory(dialog);
        return 0;
    }
    SetOrientation(owner, dialog, job.orientation);

    int printed = 0;
    {
        SysWait wait(job.waitCaption.c_str(), job.waitMessage.c_str());
        if (HDC dc = PrinterDc(dialog)) {
            printed = KalPrintDocument(dc, job.documentName.c_str(), printout);
            DeleteDC(dc);
        }
    }
    FreeDialogMemory(dialog);
    return printed;
}
