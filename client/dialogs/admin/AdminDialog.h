#pragma once
// The common frame of the calendar administration dialogs (Windows): a dialog object that
// keeps its calendar window, runs its template modally through the client's dialog trampoline
// and hands every message to its Handle; and the message boxes and control helpers they share.
//
// Message boxes are owned by the dialog that asks (so the dialog stays disabled while the box
// is open); texts and captions come from CalendarAdminTexts.
#include <windows.h>

#include <string>
#include <vector>

class FileSet;
class KalWindow;
class OmbraKalender;
class SysGrid;

class AdminDialog {
public:
    explicit AdminDialog(KalWindow& window) : m_window(window) {}
    virtual ~AdminDialog() = default;
    AdminDialog(const AdminDialog&) = delete;
    AdminDialog& operator=(const AdminDialog&) = delete;

    // Runs the template modally over owner; bracketed by the window's refresh suspension when
    // suspend is true (the openers' dialogs), not for the dispatcher's own. The dialog's result.
    INT_PTR Run(int templateId, HWND owner, bool suspend);
    INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    KalWindow& Window() { return m_window; }

protected:
    // The window's calendar engine and its file set.
    OmbraKalender& K();
    FileSet* Fs();
    // Is the message a notification of the grid whose notifications start at base? n gets its
    // number.
    static bool GridNotification(UINT message, int base, int& n);
    virtual INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Answers a message through DWLP_MSGRESULT (the private messages' and grids' answers).
    static INT_PTR Answer(HWND dialog, LRESULT result);

    KalWindow& m_window;
};

// A message box owned by owner with the texts of CalendarAdminTexts.
int AdminBox(HWND owner, int textId, int captionId, UINT style);
int AdminBoxText(HWND owner, const std::string& text, int captionId, UINT style);
// The text of a control (at most limit characters).
std::string ControlText(HWND dialog, int id, int limit = 1023);
// The item data of a list box's (or combo box's) selection; fallback without one.
LPARAM ListSelectionData(HWND list, bool combo, LPARAM fallback);
// Adds an entry with its item data; the index.
int AddListEntry(HWND list, bool combo, const std::string& text, LPARAM data);
// Selects the entry whose item data is data (none when absent); the index or -1.
int SelectListData(HWND list, bool combo, LPARAM data);
bool Clicked(WPARAM wParam);
// Makes a grid over the placeholder control (which is hidden), with the dialog's font, its
// notifications from base; the grid, or null. The grid belongs to its window.
SysGrid* CreateGridOver(HWND dialog, int placeholder, int base);
// Empties the address list grid below its header and fills it with the texts (one column or
// two), then the empty last row.
void FillListGrid(SysGrid& grid, const std::vector<std::vector<std::string>>& rows, int columns);
// An address list grid: the input finished in the cursor's cell. In the address column (0) a
// text in the empty last row is stored here and a new empty last row added; an empty text in a
// row above it removes that row. The answer: 1 the grid stores the text, 0 it was handled.
LRESULT ListGridCommit(SysGrid& grid, int column, const char* text);
// Removes the entry in the cursor's row (not the header, not the empty last row); true if so.
bool ListGridDelete(SysGrid& grid);
