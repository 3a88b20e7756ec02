#include "KalClipboard.h"

#include <cstring>
#include <vector>

#include "ClientTexts.h"
#include "ResString.h"

UINT KalClipboardFormatId(KalClipboardFormat format)
{
    static const UINT object = RegisterClipboardFormatA(KalClipboardBlock::FormatName(KalClipboardObjectFormat));
    static const UINT aufgabe = RegisterClipboardFormatA(KalClipboardBlock::FormatName(KalClipboardAufgabeFormat));
    return format == KalClipboardAufgabeFormat ? aufgabe : object;
}

int KalClipboardHasFormat(KalClipboardFormat format)
{
    return IsClipboardFormatAvailable(KalClipboardFormatId(format)) ? 1 : 0;
}

int KalClipboardWrite(HWND owner, const OmbraObject& object, int cut)
{
    const int format = KalClipboardBlock::FormatOf(object.GetKalObjectType());
    if (format < 0)
        return 0;
    std::vector<unsigned char> block;
    if (KalClipboardBlock::Encode(object, cut, block) != KalClipboardOk)
        return 0;
    if (!OpenClipboard(owner))
        return 0;
    EmptyClipboard();
    int written = 0;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, block.size())) {
        if (void* p = GlobalLock(memory)) {
            std::memcpy(p, block.data(), block.size());
            GlobalUnlock(memory);
            written = SetClipboardData(KalClipboardFormatId(KalClipboardFormat(format)), memory) != nullptr;
        }
        if (!written)
            GlobalFree(memory);
    }
    CloseClipboard();
    return written;
}

int KalClipboardRead(HWND owner, KalClipboardFormat format, std::unique_ptr<OmbraObject>& object, int32_t* cut)
{
    object.reset();
    if (!OpenClipboard(owner))
        return KalClipboardNoData;
    int result = KalClipboardNoData;
    if (HANDLE memory = GetClipboardData(KalClipboardFormatId(format))) {
        const SIZE_T size = GlobalSize(memory);
        if (const void* p = GlobalLock(memory)) {
            result = KalClipboardBlock::Decode(format, static_cast<const unsigned char*>(p), size, object, cut);
            GlobalUnlock(memory);
        } else {
            result = KalClipboardTooShort;
        }
    }
    CloseClipboard();
    return result;
}

void KalClipboardTellRefused(HWND owner, HINSTANCE module, int result)
{
    if (result != KalClipboardTooShort && result != KalClipboardBadStream)
        return;
    MessageBoxA(owner, LoadResString(module, IDS_CLIPBOARD_REFUSED).c_str(),
                LoadResString(module, IDS_CLIPBOARD_REFUSED_CAPTION).c_str(), MB_OK | MB_ICONEXCLAMATION);
}
