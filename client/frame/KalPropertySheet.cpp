/*
 * Turns the caller's page records and header into the ANSI structures of the common controls and
 * runs the sheet modally. The control classes are registered first, then the texts are loaded and
 * the pages described, and the one blocking call comes last.
 */
#include "KalPropertySheet.h"

#include <string>
#include <vector>

#include "KalDialogThunks.h"
#include "ResString.h"

INT_PTR ShowKalPropertySheet(HINSTANCE instance, HWND parent, const KalSheetHeader& header, const KalSheetPage* pages,
                             int pageCount, LPARAM pageParameter)
{
    // The start page counts from zero: with three pages 0 to 2 pass, and 3 gives -1, the value
    // PropertySheetA also uses for failure.
    if (!pages || pageCount <= 0 || header.startPage < 0 || header.startPage >= pageCount)
        return -1;
    RegisterKalDialogClass(instance);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);

    // The texts live until PropertySheetA returns; the descriptions point into them.
    const size_t count = size_t(pageCount);
    // Both vectors get their full size before the loop. Growing titles later could move its
    // strings and leave earlier pszTitle pointers dangling.
    std::vector<std::string> titles(count);
    std::vector<PROPSHEETPAGEA> descriptions(count);
    for (int i = 0; i < pageCount; ++i) {
        const KalSheetPage& page = pages[i];
        titles[size_t(i)] = LoadResString(instance, UINT(page.titleId));
        PROPSHEETPAGEA& d = descriptions[size_t(i)];
        d = {};
        d.dwSize = sizeof(d);
        d.dwFlags = PSP_USETITLE | (page.iconId ? PSP_USEICONID : 0);
        d.hInstance = instance;
        d.pszTemplate = MAKEINTRESOURCEA(page.templateId);
        // Windows reads pszIcon only when the matching flag is set, so flag and member depend on
        // the same test.
        if (page.iconId)
            d.pszIcon = MAKEINTRESOURCEA(page.iconId);
        d.pszTitle = titles[size_t(i)].c_str();
        d.pfnDlgProc = page.procedure;
        d.lParam = pageParameter;
    }
    const std::string caption = LoadResString(instance, UINT(header.captionId));

    PROPSHEETHEADERA sheet = {};
    sheet.dwSize = sizeof(sheet);
    sheet.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | (header.iconId ? PSH_USEICONID : 0);
    sheet.hwndParent = parent;
    sheet.hInstance = instance;
    if (header.iconId)
        sheet.pszIcon = MAKEINTRESOURCEA(header.iconId);
    sheet.pszCaption = caption.c_str();
    sheet.nPages = UINT(pageCount);
    sheet.nStartPage = UINT(header.startPage);
    sheet.ppsp = descriptions.data();
    return PropertySheetA(&sheet);
}
