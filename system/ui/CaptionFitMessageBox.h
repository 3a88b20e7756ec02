// A message box that is at least as wide as its caption. The system sizes a message box by its
// text and buttons alone, so a short text under a long caption ("Internal Error!" under
// "Operation partly not complete!") showed the caption cut off.
#pragma once

#include <windows.h>

// MessageBoxA with the same arguments and answer; the box is widened, its contents kept
// centred, when the caption needs more room than the text.
int CaptionFitMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The width in pixels a window needs so that its title bar shows `caption` whole.
int CaptionFitWidth(const char* caption);
