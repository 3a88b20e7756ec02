#pragma once
// KalClipboard: a calendar object on the Windows clipboard in the formats "QuOmbra-Object" and
// "QuOmbra-Aufgabe" (the block: KalClipboardBlock.h). What the day view, the week view, the task
// pane and the task view share for Copy, Cut and Paste. Win32 only.
//
// Writing: open the clipboard with the pane's window (when that fails nothing is written),
// empty it, hand it a block of exactly 8 + n bytes in GMEM_MOVEABLE | GMEM_DDESHARE memory
// under the registered format, close it. The clipboard owns the block from then on.
// Reading: open, take the block of the format, read it (its size is the memory's size, which
// may be larger than the block), close. The block stays on the clipboard.
// The format ids are registered once per process and kept.
//
// Asking what the clipboard holds (the Paste command's state, asked for the toolbar after every
// reload and cursor move) is answered from what was asked last, until the clipboard changes:
// the first thread that asks installs a clipboard listener (a message-only window) whose
// WM_CLIPBOARDUPDATE and every own write make the next question ask the system again. The
// questions come from the window thread, which takes the listener's messages with its others.
// Without a listener (it could not be made, or another thread asks) every question asks the
// system.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "KalClipboardBlock.h"

// The registered id of the format.
UINT KalClipboardFormatId(KalClipboardFormat format);
// 1 when the clipboard holds a block of the format.
int KalClipboardHasFormat(KalClipboardFormat format);
// 1 when the clipboard holds text (CF_TEXT, also when the system makes it from another text
// format).
int KalClipboardHasText();
// What is known of the clipboard is dropped: the next question asks the system.
void KalClipboardForget();

// 1 written; 0 when the clipboard could not be opened, the memory could not be had or the
// object is too large for a block (the clipboard then holds nothing of ours).
int KalClipboardWrite(HWND owner, const OmbraObject& object, int cut);

// Reads the block of the format. KalClipboardOk with the object and the cut flag (nonzero: a
// cut); KalClipboardNoData when the clipboard cannot be opened or holds no block of the format;
// otherwise the block's refusal (KalClipboardTooShort, BadType, BadStream).
constexpr int KalClipboardNoData = -1;
int KalClipboardRead(HWND owner, KalClipboardFormat format, std::unique_ptr<OmbraObject>& object, int32_t* cut);

// Tells the user that the block on the clipboard cannot be pasted (a damaged or foreign
// block); nothing for KalClipboardOk, KalClipboardNoData and KalClipboardBadType (a block of
// the other class family pastes nothing, silently).
void KalClipboardTellRefused(HWND owner, HINSTANCE module, int result);
