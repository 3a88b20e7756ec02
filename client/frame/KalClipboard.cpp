/*
 * Puts one encoded calendar object on the Windows clipboard, reads it back, and answers which
 * formats are present from a small cache. The cache is shared by the listener's window procedure,
 * which invalidates it, by Held, which refills it, and by the writer, which drops it around its
 * own change. Held uses the kept answers only on the thread that owns the listener. Reading and
 * writing each open the clipboard and close it again on every path after that.
 */
#include "KalClipboard.h"

#include <cstring>
#include <vector>

#include "ClientTexts.h"
#include "ResString.h"

UINT KalClipboardFormatId(KalClipboardFormat format)
{
    // Windows gives the same id to every program that registers the same name, which lets separate
    // processes exchange the block.
    static const UINT object = RegisterClipboardFormatA(KalClipboardBlock::FormatName(KalClipboardObjectFormat));
    static const UINT aufgabe = RegisterClipboardFormatA(KalClipboardBlock::FormatName(KalClipboardAufgabeFormat));
    return format == KalClipboardAufgabeFormat ? aufgabe : object;
}

namespace {

// What the clipboard held when it was asked last: a format's answer is kept until the listener
// hears of a change (or an own write happens).
struct ClipboardKnowledge {
    HWND listener = nullptr;
    DWORD thread = 0;
    // Stays true after the first attempt, so a listener that failed or was destroyed is not made
    // again.
    bool tried = false;
    bool valid = false;
    int object = 0, aufgabe = 0, text = 0;   // 1 held, 0 not, -1 not yet asked
};

ClipboardKnowledge g_clipboard;

LRESULT CALLBACK ClipboardListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLIPBOARDUPDATE) {
        g_clipboard.valid = false;
        return 0;
    }
    // With the handle cleared, HaveListener answers false from now on and each question goes
    // straight to the system.
    if (message == WM_DESTROY && hwnd == g_clipboard.listener) {
        RemoveClipboardFormatListener(hwnd);
        g_clipboard.listener = nullptr;
        g_clipboard.valid = false;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The listener of the calling thread, made on its first question; nullptr when there is none
// for this thread (every question then asks the system).
bool HaveListener()
{
    // The change message reaches only the thread that made the window, so another thread may not
    // rely on the kept answers.
    if (g_clipboard.listener)
        return g_clipboard.thread == GetCurrentThreadId() && IsWindow(g_clipboard.listener);
    if (g_clipboard.tried)
        return false;
    // Set before the steps that can fail; otherwise each question would repeat the whole attempt.
    g_clipboard.tried = true;
    HINSTANCE module = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ClipboardListenerProc;
    wc.hInstance = module;
    wc.lpszClassName = "KalClipboardListener";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (!hwnd)
        return false;
    if (!AddClipboardFormatListener(hwnd)) {
        DestroyWindow(hwnd);
        return false;
    }
    g_clipboard.listener = hwnd;
    g_clipboard.thread = GetCurrentThreadId();
    g_clipboard.valid = false;
    return true;
}

// The answer for one format: the kept one while nothing changed, otherwise the system's.
int Held(int ClipboardKnowledge::*slot, UINT format)
{
    if (!HaveListener())
        return IsClipboardFormatAvailable(format) ? 1 : 0;
    // One change makes all three answers unknown, but only the format asked for is queried now;
    // the others stay at -1 until their turn.
    if (!g_clipboard.valid) {
        g_clipboard.object = g_clipboard.aufgabe = g_clipboard.text = -1;
        g_clipboard.valid = true;
    }
    int& known = g_clipboard.*slot;
    if (known < 0)
        known = IsClipboardFormatAvailable(format) ? 1 : 0;
    return known;
}

}   // namespace

int KalClipboardHasFormat(KalClipboardFormat format)
{
    const UINT id = KalClipboardFormatId(format);
    return format == KalClipboardAufgabeFormat ? Held(&ClipboardKnowledge::aufgabe, id)
                                               : Held(&ClipboardKnowledge::object, id);
}

int KalClipboardHasText()
{
    return Held(&ClipboardKnowledge::text, CF_TEXT);
}

void KalClipboardForget()
{
    g_clipboard.valid = false;
}

int KalClipboardWrite(HWND owner, const OmbraObject& object, int cut)
{
    const int format = KalClipboardBlock::FormatOf(object.GetKalObjectType());
    if (format < 0)
        return 0;
    std::vector<unsigned char> block;
    // Encoding comes before the clipboard is opened and emptied, so an object that is refused
    // leaves the present contents alone.
    if (KalClipboardBlock::Encode(object, cut, block) != KalClipboardOk)
        return 0;
    if (!OpenClipboard(owner))
        return 0;
    KalClipboardForget();
    // Emptying also makes the opening window the clipboard's owner. If a later step fails, the old
    // contents are already gone.
    EmptyClipboard();
    int written = 0;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, block.size())) {
        if (void* p = GlobalLock(memory)) {
            std::memcpy(p, block.data(), block.size());
            GlobalUnlock(memory);
            written = SetClipboardData(KalClipboardFormatId(KalClipboardFormat(format)), memory) != nullptr;
        }
        // After a successful SetClipboardData the memory belongs to the system and must not be
        // freed; only a failed hand-over leaves it ours.
        if (!written)
            GlobalFree(memory);
    }
    CloseClipboard();
    // The listener's message waits until the thread handles messages, so without this a question
    // right after the write could get an old answer.
    KalClipboardForget();
    return written;
}

int KalClipboardRead(HWND owner, KalClipboardFormat format, std::unique_ptr<OmbraObject>& object, int32_t* cut)
{
    // Emptied first, so a failed read never leaves the caller with an earlier object.
    object.reset();
    if (!OpenClipboard(owner))
        return KalClipboardNoData;
    int result = KalClipboardNoData;
    if (HANDLE memory = GetClipboardData(KalClipboardFormatId(format))) {
        const SIZE_T size = GlobalSize(memory);
        if (const void* p = GlobalLock(memory)) {
            // Decoding must finish before the clipboard is closed, because the memory stays the
            // clipboard's; it is unlocked here but not freed.
            result = KalClipboardBlock::Decode(format, static_cast<const unsigned char*>(p), size, object, cut);
            GlobalUnlock(memory);
        } else {
            // Data that is present but cannot be locked counts as a damaged block, so
            // KalClipboardTellRefused reports it, unlike missing data.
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
