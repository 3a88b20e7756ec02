/*
 * Runs the debugger dialogs: a static procedure passes through Dispatch to its member handler,
 * which refills its list box from the window's debug context and writes changes back through the
 * parser or the commands' flags. Symbols, Variabledisplay and Expressions show text lines, on
 * demand or by timer; Procedure and Trace show owner-drawn listings whose records the dialog owns
 * and must free before the list is filled again or the dialog goes. Trace is driven by DW_REFRESH
 * with the command reached, and answers by setting m_continue. The DBWorkFenster holds the state
 * the dialogs share, such as the current command, the listed block and a pending breakpoint
 * expression.
 */
#include "DebugDialogs.h"

#include "DBWorkFenster.h"
#include "DebugViews.h"
#include "TabscopeResources.h"

#include "Command.h"
#include "DBParser.h"
#include "EvalContext.h"
#include "ScriptScope.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace debugviews;

namespace {

// Window property under which a Procedure or Trace dialog keeps the head of its listing. The
// property owns the records; the list items only point at them.
const char* const kListingProp = "TabscopeListing";
// One id serves every dialog here because timer ids are per window. Calling SetTimer again with
// the same id replaces the running timer, so a new interval never adds a second one.
constexpr UINT_PTR kTimerId = 1;

// The common frame: the object in the dialog's extra word, the dialog colours.
template <INT_PTR (*Handler)(DBWorkFenster&, HWND, UINT, WPARAM, LPARAM)>
INT_PTR Dispatch(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object must be stored before it is read below, so that WM_INITDIALOG itself already
    // reaches the handler. Messages that Windows sends earlier find a zero word and get the
    // default processing.
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DBWorkFenster::DialogObjectOffset, lParam);
    auto* w = reinterpret_cast<DBWorkFenster*>(GetWindowLongPtrA(dialog, DBWorkFenster::DialogObjectOffset));
    if (!w)
        return 0;
    switch (message) {
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
        // One brush per dialog kind, as each template instance has its own static. It is made at
        // first use and kept, because Windows does not free a brush returned here and a new one
        // per message would use up GDI handles.
        static HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        SetBkColor(HDC(wParam), GetSysColor(COLOR_BTNFACE));
        // For the WM_CTLCOLOR messages a dialog procedure returns the brush itself, not TRUE with
        // the result in DWLP_MSGRESULT.
        return reinterpret_cast<INT_PTR>(face);
    }
    }
    return Handler(*w, dialog, message, wParam, lParam);
}

// Reads a control's whole text, whatever its length. The buffer has one character more for the
// terminator, and the string is then cut to what was really copied, since the length reported
// beforehand may be larger. An empty or missing control gives an empty string.
std::string ItemText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    int length = GetWindowTextLengthA(control);
    std::string text(size_t(length) + 1, '\0');
    int got = GetWindowTextA(control, text.data(), length + 1);
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// An empty or non-numeric text gives 0, which the callers treat like any other number below 1: no
// timer. Only the first 49 characters are read.
int ItemNumber(HWND dialog, int id)
{
    char text[50] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return std::atoi(text);
}

// Refills a list box with lines, keeping its top line and selection.
void FillList(HWND list, const std::vector<std::string>& lines, int tabStop)
{
    // Drawing is off while the list is emptied and rebuilt, so that a timer refill does not
    // flicker. The InvalidateRect at the end is needed because nothing was painted in between.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (tabStop > 0)
        SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    for (const std::string& line : lines)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (top > count - 1)
        top = count - 1;
    SendMessageA(list, LB_SETTOPINDEX, WPARAM(top < 0 ? 0 : top), 0);
    if (selected >= 0 && selected < count)
        SendMessageA(list, LB_SETCURSEL, WPARAM(selected), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The "Autoupdate all" box and its interval edit: timer 1 on the dialog.
void AutoClicked(HWND dialog, int box, int interval)
{
    if (IsDlgButtonChecked(dialog, box) != BST_CHECKED) {
        KillTimer(dialog, kTimerId);
        return;
    }
    // The edit counts tenths of a second: 5 gives a timer of 500 ms. Without a usable number the
    // box is unticked again, so a ticked box means that a timer was asked for.
    int n = ItemNumber(dialog, interval);
    if (n < 1) {
        KillTimer(dialog, kTimerId);
        CheckDlgButton(dialog, box, BST_UNCHECKED);
    } else {
        SetTimer(dialog, kTimerId, UINT(n * 100), nullptr);
    }
}

// Called while the user types in the interval edit. A number of at least 1 ticks the box and
// starts the timer without a click on the box; an emptied edit or a 0 unticks it and stops the
// timer.
void IntervalChanged(HWND dialog, int box, int interval)
{
    int n = ItemNumber(dialog, interval);
    if (n >= 1) {
        CheckDlgButton(dialog, box, BST_CHECKED);
        SetTimer(dialog, kTimerId, UINT(n * 100), nullptr);
    } else {
        CheckDlgButton(dialog, box, BST_UNCHECKED);
        KillTimer(dialog, kTimerId);
    }
}

// ---- listings of the Trace and Procedure dialogs ------------------------------------------

ListingLine* TakeListing(HWND dialog)
{
    // RemovePropA returns the value and removes the property in one step, so a listing can be
    // taken only once and a second call gets null.
    auto* head = static_cast<ListingLine*>(RemovePropA(dialog, kListingProp));
    return head;
}

// Can be called repeatedly and without a listing, which lets WM_CLOSE and WM_DESTROY both call it.
// The list items keep their pointers to the freed records, so the caller has to empty or refill
// the list before it is drawn or read again.
void FreeDialogListing(HWND dialog)
{
    ListingLine* head = TakeListing(dialog);
    if (head) {
        FreeListing(head);
        delete head;
    }
}

// Lists a block into the list box; the records stay the items' data until freed.
void FillListing(HWND dialog, int listId, Command* block, EvalContext* context)
{
    FreeDialogListing(dialog);
    HWND list = GetDlgItem(dialog, listId);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (context && block) {
        // The head carries only the context and is not shown; the lines that Listing appends begin
        // at head->next. A null block or context leaves the list empty and no property set.
        auto* head = new ListingLine;
        head->context = context;
        block->Listing(0, head, context);
        for (ListingLine* line = head->next; line; line = line->next)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SetPropA(dialog, kListingProp, head);
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Accepts the result of LB_GETCURSEL as it is: -1 for no selection gives null, as does an index
// past the end, for which the list box answers LB_ERR.
ListingLine* ItemLine(HWND list, LRESULT index)
{
    if (index < 0)
        return nullptr;
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, WPARAM(index), 0);
    if (data == LB_ERR || data == 0)
        return nullptr;
    return reinterpret_cast<ListingLine*>(data);
}

void MeasureLine(HWND dialog, MEASUREITEMSTRUCT* measure)
{
    HDC dc = GetDC(dialog);
    // The height comes from the dialog's font, and the old font must be selected back before the
    // DC is released. The width is 200 of the widest characters: at 12 pixels each, 2400 pixels.
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    measure->itemWidth = UINT(200 * tm.tmMaxCharWidth);
    measure->itemHeight = UINT(tm.tmHeight);
}

void SetListExtent(HWND dialog, int listId)
{
    MEASUREITEMSTRUCT measure = {};
    MeasureLine(dialog, &measure);
    // An owner-drawn list box cannot tell how wide its lines are, so it gets the measured width as
    // its scroll range; otherwise long lines could not be scrolled into view.
    SendMessageA(GetDlgItem(dialog, listId), LB_SETHORIZONTALEXTENT, measure.itemWidth, 0);
}

void DrawLine(const DRAWITEMSTRUCT* item, EvalContext* context, Command* current, bool trace)
{
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    // For an empty list that has the focus Windows sends itemID -1, whose item data must not be
    // used as a record. The row is then filled and gets its focus rectangle, but no text.
    ListingLine* line = item->itemID == UINT(-1) ? nullptr : reinterpret_cast<ListingLine*>(item->itemData);
    if (reinterpret_cast<LRESULT>(line) == LB_ERR)
        line = nullptr;
    if (line && line->command) {
        Command* command = line->command;
        bool breakpoint = (command->GetFlags() & Command::FLAG_BREAKPOINT) != 0;
        bool expression = command->GetBreakExpression() != nullptr;
        // The colours are set in rising priority, each overwriting the one before. A breakpoint is
        // red and a break expression green; a line with both is green in Trace but red in
        // Procedure. The current command is blue, in Trace only. Marked lines hide the selection
        // colours.
        if (breakpoint) {
            text = GetSysColor(COLOR_WINDOWTEXT);
            back = RGB(255, 0, 0);
        }
        if (expression && (trace || !breakpoint)) {
            text = GetSysColor(COLOR_WINDOWTEXT);
            back = RGB(0, 255, 0);
        }
        if (trace && command == current) {
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
            back = RGB(0, 0, 255);
        }
    }
    std::string shown;
    if (line && context) {
        shown.assign(size_t(line->indent > 0 ? line->indent : 0), ' ');
        shown += context->GetString(line->text);
    }
    SetTextColor(item->hDC, text);
    SetBkColor(item->hDC, back);
    // ETO_OPAQUE fills the whole row with the background colour first, so that colour marks cover
    // the full width and a line without text is erased as well.
    ExtTextOutA(item->hDC, item->rcItem.left + 2, item->rcItem.top, ETO_OPAQUE, &item->rcItem, shown.c_str(),
                UINT(shown.size()), nullptr);
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(item->hDC, &item->rcItem);
}

void Message(DBWorkFenster& w, const char* text, const char* caption)
{
    MessageBoxA(HWND(w.WindowHandle()), text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// The command of the selected line of a listing, or null (and the note shown).
Command* SelectedCommand(DBWorkFenster& w, HWND dialog, int listId, const char* note, const char* caption)
{
    HWND list = GetDlgItem(dialog, listId);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    ListingLine* line = ItemLine(list, selected);
    if (!line || !line->command) {
        Message(w, note, caption);
        return nullptr;
    }
    return line->command;
}

}   // namespace

// ---- Symbols ------------------------------------------------------------------------------

INT_PTR CALLBACK DebugDialogs::SymbolsProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    return Dispatch<&Symbols>(d, m, wp, lp);
}

void DebugDialogs::RefillSymbols(DBWorkFenster& w, HWND dialog)
{
    std::vector<std::string> lines;
    if (w.m_debugContext)
        lines = SymbolLines(*w.m_debugContext, w.m_symbolsView);
    FillList(GetDlgItem(dialog, IDC_SY_LIST), lines, w.m_symbolsView == Strings ? 150 : 100);
}

INT_PTR DebugDialogs::Symbols(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // showView compares the position in this array with the view's number, so the ids must stand
    // in the order of the values Strings, Variables and Functions. BM_SETSTATE keeps the chosen
    // view's button drawn as pushed.
    static const int views[] = {IDC_SY_STRINGS, IDC_SY_VARIABLES, IDC_SY_FUNCTIONS};
    auto showView = [&](int view) {
        w.m_symbolsView = view;
        for (int i = 0; i < 3; ++i)
            SendDlgItemMessageA(dialog, views[i], BM_SETSTATE, i == view, 0);
        RefillSymbols(w, dialog);
    };
    switch (message) {
    case WM_INITDIALOG: showView(Strings); return 1;
    case WM_TIMER: RefillSymbols(w, dialog); return 1;
    case WM_CLOSE:
        KillTimer(dialog, kTimerId);
        w.m_symbolsTimer = 0;
        // The window's handle is cleared before DestroyWindow so that it does not keep pointing at
        // a dead dialog. The dialog is modeless and therefore ends with DestroyWindow, not
        // EndDialog.
        w.m_symbolsDialog = nullptr;
        DestroyWindow(dialog);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SY_STRINGS: showView(Strings); return 1;
        case IDC_SY_VARIABLES: showView(Variables); return 1;
        case IDC_SY_FUNCTIONS: showView(Functions); return 1;
        case IDC_SY_UPDATE: RefillSymbols(w, dialog); return 1;
        case IDC_SY_AUTO:
            AutoClicked(dialog, IDC_SY_AUTO, IDC_SY_INTERVAL);
            // Read back from the box, because AutoClicked unticks it when the interval is not
            // usable.
            w.m_symbolsTimer = IsDlgButtonChecked(dialog, IDC_SY_AUTO) == BST_CHECKED ? kTimerId : 0;
            return 1;
        case IDC_SY_INTERVAL:
            if (HIWORD(wParam) == EN_CHANGE) {
                IntervalChanged(dialog, IDC_SY_AUTO, IDC_SY_INTERVAL);
                w.m_symbolsTimer = IsDlgButtonChecked(dialog, IDC_SY_AUTO) == BST_CHECKED ? kTimerId : 0;
            }
            return 1;
        case IDC_SY_LIST:
            // Lines of the Strings view do not open a dialog. In the other two views the line
            // begins with the symbol's name, which is passed to a new Variabledisplay or Procedure
            // dialog.
            if (HIWORD(wParam) == LBN_DBLCLK && w.m_symbolsView != Strings) {
                HWND list = GetDlgItem(dialog, IDC_SY_LIST);
                LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
                if (selected < 0)
                    return 1;
                LRESULT length = SendMessageA(list, LB_GETTEXTLEN, WPARAM(selected), 0);
                std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
                SendMessageA(list, LB_GETTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(text.data()));
                // The name ends at the first tab: "count", a tab and "5" give "count". A line
                // without a tab is taken whole, with the buffer's closing zero character, which
                // the next assignment cuts off.
                std::string name = text.substr(0, text.find_first_of("\t", 0));
                name = name.c_str();
                if (w.m_symbolsView == Variables)
                    w.OpenDialog(IDD_VARIABLE, &VariableProc, name);
                else
                    w.OpenDialog(IDD_PROCEDURE, &ProcedureProc, name);
            }
            return 1;
        }
        break;
    }
    return 0;
}

// ---- Variabledisplay ---------------------------------------------------------------------

INT_PTR CALLBACK DebugDialogs::VariableProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    return Dispatch<&Variable>(d, m, wp, lp);
}

void DebugDialogs::RefillVariable(DBWorkFenster& w, HWND dialog)
{
    std::vector<std::string> lines;
    if (w.m_debugContext)
        lines = VariableLines(*w.m_debugContext, ItemText(dialog, IDC_VA_NAME));
    FillList(GetDlgItem(dialog, IDC_VA_LIST), lines, 100);
}

INT_PTR DebugDialogs::Variable(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_VA_NAME, w.m_nameForNewDialog.c_str());
        RefillVariable(w, dialog);
        return 1;
    case WM_TIMER: RefillVariable(w, dialog); return 1;
    case WM_CLOSE:
        // Several of these dialogs can be open at once, so they are kept in a collection instead
        // of a single handle; the entry goes before the window does.
        w.m_otherDialogs.erase(dialog);
        DestroyWindow(dialog);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_VA_UPDATE: RefillVariable(w, dialog); return 1;
        case IDC_VA_NAME:
            if (HIWORD(wParam) == EN_KILLFOCUS)
                RefillVariable(w, dialog);
            return 1;
        case IDC_VA_AUTO: AutoClicked(dialog, IDC_VA_AUTO, IDC_VA_INTERVAL); return 1;
        case IDC_VA_INTERVAL:
            if (HIWORD(wParam) == EN_CHANGE)
                IntervalChanged(dialog, IDC_VA_AUTO, IDC_VA_INTERVAL);
            return 1;
        case IDC_VA_LIST:
            // Only a double click on the second line (index 1) opens the Procedure dialog, for the
            // name now in the edit.
            if (HIWORD(wParam) == LBN_DBLCLK && SendDlgItemMessageA(dialog, IDC_VA_LIST, LB_GETCURSEL, 0, 0) == 1)
                w.OpenDialog(IDD_PROCEDURE, &ProcedureProc, ItemText(dialog, IDC_VA_NAME));
            return 1;
        case IDC_VA_SET: {
            std::string name = ItemText(dialog, IDC_VA_NAME);
            // The name must already be known in the first scope; for an unknown one nothing is set
            // and the list is only refilled.
            if (w.m_debugContext && w.m_debugParser && w.m_debugContext->GetFirstScope()->Lookup(name, 0)) {
                int line = int(SendDlgItemMessageA(dialog, IDC_VA_LIST, LB_GETCURSEL, 0, 0));
                // The selected line, or -1 without a selection, tells SetVariable which part of
                // the variable is meant. The value returned by ForbidTrace is put back afterwards
                // instead of a fixed 0, so that an outer ForbidTrace stays in force. An empty
                // error text means success.
                short old = w.ForbidTrace(1);
                std::string error =
                    SetVariable(*w.m_debugContext, *w.m_debugParser, name, line, ItemText(dialog, IDC_VA_NEWVALUE));
                w.ForbidTrace(old);
                if (!error.empty())
                    MessageBoxA(HWND(w.WindowHandle()), error.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
            }
            RefillVariable(w, dialog);
            return 1;
        }
        }
        break;
    }
    return 0;
}

// ---- Expressions -------------------------------------------------------------------------

INT_PTR CALLBACK DebugDialogs::WatchProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    return Dispatch<&Watch>(d, m, wp, lp);
}

// Evaluates the watched expressions anew and replaces their lines in place. Without a debug
// context the lines stay as they are. The evaluation is enclosed in ForbidTrace, whose former
// value is restored at the end.
void DebugDialogs::RefillWatches(DBWorkFenster& w, HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_WA_LIST);
    short old = w.ForbidTrace(1);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (w.m_debugContext) {
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // The item data is the list's only pointer to the expression and is lost with
            // LB_DELETESTRING, so it is read first and attached to the new line. Inserting at the
            // same index keeps the order and lets the loop run on with an unchanged count.
            auto* expression = reinterpret_cast<Ausdruck*>(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0));
            SendMessageA(list, LB_DELETESTRING, WPARAM(i), 0);
            std::string line = expression ? WatchLine(*expression, *w.m_debugContext) : std::string();
            SendMessageA(list, LB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(line.c_str()));
            SendMessageA(list, LB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(expression));
        }
    }
    SendMessageA(list, LB_SETTOPINDEX, WPARAM(top < 0 ? 0 : top), 0);
    if (selected >= 0)
        SendMessageA(list, LB_SETCURSEL, WPARAM(selected), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    w.ForbidTrace(old);
}

INT_PTR DebugDialogs::Watch(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    HWND list = GetDlgItem(dialog, IDC_WA_LIST);
    switch (message) {
    case WM_INITDIALOG: RefillWatches(w, dialog); return 1;
    case WM_TIMER: RefillWatches(w, dialog); return 1;
    // Refreshing on this message depends on the IDC_WA_EACH box. That box and the timer's box
    // exclude each other: ticking one clears the other, and IDC_WA_EACH also stops the timer.
    case DW_REFRESH:
        if (IsDlgButtonChecked(dialog, IDC_WA_EACH) == BST_CHECKED)
            RefillWatches(w, dialog);
        return 1;
    case WM_CLOSE: {
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // The items own their expressions, so these are deleted here before the list is emptied.
        for (LRESULT i = 0; i < count; ++i)
            delete reinterpret_cast<Ausdruck*>(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0));
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        w.m_expressionsDialog = nullptr;
        DestroyWindow(dialog);
        return 1;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_WA_SHOW:
            if (w.m_debugParser) {
                std::unique_ptr<Ausdruck> expression =
                    CompileTypedExpression(*w.m_debugParser, ItemText(dialog, IDC_WA_NEW));
                if (!expression) {
                    Message(w, "Invalid Expression!", "Error");
                    return 1;
                }
                // The line is added empty and gets its text from RefillWatches, which needs the
                // expression as item data. release() hands the ownership to the list item.
                LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
                SendMessageA(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(expression.release()));
                RefillWatches(w, dialog);
            }
            return 1;
        case IDC_WA_DELETE: {
            LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (selected >= 0) {
                delete reinterpret_cast<Ausdruck*>(SendMessageA(list, LB_GETITEMDATA, WPARAM(selected), 0));
                SendMessageA(list, LB_DELETESTRING, WPARAM(selected), 0);
            }
            RefillWatches(w, dialog);
            return 1;
        }
        case IDC_WA_UPDATE: RefillWatches(w, dialog); return 1;
        case IDC_WA_AUTO:
            CheckDlgButton(dialog, IDC_WA_EACH, BST_UNCHECKED);
            AutoClicked(dialog, IDC_WA_AUTO, IDC_WA_INTERVAL);
            return 1;
        case IDC_WA_INTERVAL:
            if (HIWORD(wParam) == EN_CHANGE) {
                IntervalChanged(dialog, IDC_WA_AUTO, IDC_WA_INTERVAL);
                if (IsDlgButtonChecked(dialog, IDC_WA_AUTO) == BST_CHECKED)
                    CheckDlgButton(dialog, IDC_WA_EACH, BST_UNCHECKED);
            }
            return 1;
        case IDC_WA_EACH:
            CheckDlgButton(dialog, IDC_WA_AUTO, BST_UNCHECKED);
            KillTimer(dialog, kTimerId);
            return 1;
        }
        break;
    }
    return 0;
}

// ---- Procedure -----------------------------------------------------------------------------

INT_PTR CALLBACK DebugDialogs::ProcedureProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    return Dispatch<&Procedure>(d, m, wp, lp);
}

// Shows the body of the procedure named in the edit. List and argument text are cleared first, so
// an unknown name or a symbol without a body leaves both empty; an internal procedure shows only a
// note in place of its arguments.
void DebugDialogs::ListProcedure(DBWorkFenster& w, HWND dialog)
{
    FreeDialogListing(dialog);
    std::string name = ItemText(dialog, IDC_PR_NAME);
    SendDlgItemMessageA(dialog, IDC_PR_LIST, LB_RESETCONTENT, 0, 0);
    SetDlgItemTextA(dialog, IDC_PR_ARGS, "");
    Symbol* symbol = w.m_debugContext ? w.m_debugContext->GetFirstScope()->Lookup(name, 0) : nullptr;
    if (!symbol)
        return;
    if (symbol->IsInternal()) {
        SetDlgItemTextA(dialog, IDC_PR_ARGS, "-Interne Prozedur-");
        return;
    }
    if (!symbol->GetBody())
        return;
    if (PArgList* args = symbol->GetArgList()) {
        // The description is a counted string in the context. SetDlgItemTextA copies it, and only
        // then is the use count given back, as the text may go with it.
        uint16_t index = args->getdescription(w.m_debugContext);
        SetDlgItemTextA(dialog, IDC_PR_ARGS, w.m_debugContext->GetString(index));
        w.m_debugContext->decusecount(index);
    }
    FillListing(dialog, IDC_PR_LIST, symbol->GetBody(), w.m_debugContext);
}

INT_PTR DebugDialogs::Procedure(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND list = GetDlgItem(dialog, IDC_PR_LIST);
    auto chooseLine = [&](LRESULT& selected) -> Command* {
        selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (selected < 0) {
            Message(w, "Please select a valid command in the list.", "Note");
            return nullptr;
        }
        // The procedure is listed again before its command is used, so that the command comes from
        // the present body and not from older records. The selection is only an index and has to
        // be checked against the new count. Relisting clears it in the list, hence the out
        // parameter, with which the callers select the line again.
        ListProcedure(w, dialog);
        if (selected >= SendMessageA(list, LB_GETCOUNT, 0, 0)) {
            Message(w, "Please select a valid command in the list.", "Note");
            return nullptr;
        }
        ListingLine* line = ItemLine(list, selected);
        if (!line || !line->command) {
            Message(w, "Please select a valid command in the list.", "Note");
            return nullptr;
        }
        return line->command;
    };
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_PR_NAME, w.m_nameForNewDialog.c_str());
        SetListExtent(dialog, IDC_PR_LIST);
        ListProcedure(w, dialog);
        return 1;
    case WM_MEASUREITEM:
        MeasureLine(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        // For WM_MEASUREITEM the dialog procedure's return value only says that the message was
        // handled; the message's own result goes through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return 1;
    case WM_DRAWITEM: DrawLine(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), w.m_debugContext, nullptr, false); return 1;
    case WM_CLOSE:
        FreeDialogListing(dialog);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        w.m_otherDialogs.erase(dialog);
        DestroyWindow(dialog);
        return 1;
    // Covers a dialog destroyed without WM_CLOSE, for instance together with its owner. After
    // WM_CLOSE the property is normally gone and nothing is left to free.
    case WM_DESTROY: FreeDialogListing(dialog); return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PR_NAME:
            if (HIWORD(wParam) == EN_KILLFOCUS)
                ListProcedure(w, dialog);
            return 1;
        case IDC_PR_BREAK: {
            LRESULT selected = -1;
            if (Command* command = chooseLine(selected)) {
                // On a line with a break expression the button removes just the expression and
                // leaves the flag alone; otherwise it toggles the plain breakpoint. A line that
                // has both therefore takes two clicks to clear.
                if (command->GetBreakExpression())
                    command->SetBreakExpression(nullptr);
                else
                    command->SetFlags(uint16_t(command->GetFlags() ^ Command::FLAG_BREAKPOINT));
            }
            InvalidateRect(list, nullptr, TRUE);
            if (selected >= 0)
                SendMessageA(list, LB_SETCURSEL, WPARAM(selected), 0);
            return 1;
        }
        case IDC_PR_EXPRBREAK: {
            LRESULT selected = -1;
            if (Command* command = chooseLine(selected)) {
                if (command->GetBreakExpression()) {
                    command->SetBreakExpression(nullptr);
                } else if (DialogBoxParamA(tabscope::Module(), MAKEINTRESOURCEA(IDD_EXPRBREAK), dialog, &ExprBreakProc,
                                           reinterpret_cast<LPARAM>(&w)) == 1) {
                    // The command takes over the expression; the pointer is cleared so that
                    // ExprBreak does not delete it the next time it stores one.
                    command->SetBreakExpression(w.m_newExpressionBreakpoint);
                    w.m_newExpressionBreakpoint = nullptr;
                }
            }
            InvalidateRect(list, nullptr, TRUE);
            if (selected >= 0)
                SendMessageA(list, LB_SETCURSEL, WPARAM(selected), 0);
            return 1;
        }
        case IDC_PR_PROFILE: InvalidateRect(list, nullptr, TRUE); return 1;
        }
        break;
    }
    return 0;
}

// ---- Expressionbreakpoint ---------------------------------------------------------------

INT_PTR CALLBACK DebugDialogs::ExprBreakProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    return Dispatch<&ExprBreak>(d, m, wp, lp);
}

// A modal dialog that ends with 1 when an expression was compiled and left in
// m_newExpressionBreakpoint, and with 2 when it was cancelled. After an invalid text it stays open
// for correction.
INT_PTR DebugDialogs::ExprBreak(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return 1;
    case WM_CLOSE: EndDialog(dialog, 2); return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (!w.m_debugParser)
                return 1;
            std::unique_ptr<Ausdruck> expression =
                CompileTypedExpression(*w.m_debugParser, ItemText(dialog, IDC_EB_TEXT));
            if (!expression) {
                Message(w, "Invalid expression!", "Error");
                return 1;
            }
            // An earlier expression that nobody took over is deleted before the pointer is
            // overwritten.
            delete w.m_newExpressionBreakpoint;
            w.m_newExpressionBreakpoint = expression.release();
            EndDialog(dialog, 1);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 2);
            return 1;
        }
        break;
    }
    return 0;
}

// ---- Global Expression Breakpoints --------------------------------------------------------

INT_PTR CALLBACK DebugDialogs::GlobalBreakProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    return Dispatch<&GlobalBreak>(d, m, wp, lp);
}

INT_PTR DebugDialogs::GlobalBreak(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    HWND list = GetDlgItem(dialog, IDC_GB_LIST);
    switch (message) {
    case WM_INITDIALOG:
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // The list shows the breakpoints in the order of m_globalBreakpoints, and deletion relies
        // on equal positions, so the list box must not sort. The expressions belong to the window
        // and stay when this dialog closes, unlike those of the Expressions dialog.
        for (Ausdruck* e = w.m_globalBreakpoints.First(); e && w.m_debugContext; e = w.m_globalBreakpoints.Next())
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Bounded(e->GetSourceText()).c_str()));
        return 0;
    case WM_CLOSE:
        w.m_breakpointsDialog = nullptr;
        DestroyWindow(dialog);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_GB_ADD:
            if (w.m_debugParser) {
                std::unique_ptr<Ausdruck> expression =
                    CompileTypedExpression(*w.m_debugParser, ItemText(dialog, IDC_GB_TEXT));
                if (!expression) {
                    Message(w, "Invalid Expression!", "Error");
                    return 1;
                }
                // The text is taken before the move, after which expression is null.
                std::string text = Bounded(expression->GetSourceText());
                w.m_globalBreakpoints.AppendAusdruck(std::move(expression));
                if (w.m_debugContext)
                    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            return 1;
        case IDC_GB_DELETE: {
            LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (selected < 0)
                return 1;
            SendMessageA(list, LB_DELETESTRING, WPARAM(selected), 0);
            // Moves the collection's own cursor to the selected position: for index 2, First and
            // then Next twice. DeleteAusdruck then removes the entry at the cursor.
            w.m_globalBreakpoints.First();
            for (LRESULT k = 0; k < selected && w.m_globalBreakpoints.Current(); ++k)
                w.m_globalBreakpoints.Next();
            w.m_globalBreakpoints.DeleteAusdruck();
            return 1;
        }
        }
        break;
    }
    return 0;
}

// ---- Trace ----------------------------------------------------------------------------------

INT_PTR CALLBACK DebugDialogs::TraceProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    return Dispatch<&Trace>(d, m, wp, lp);
}

void DebugDialogs::SetTraceControls(HWND dialog, bool enabled)
{
    for (int id : {IDC_TR_STEP, IDC_TR_STEPOVER, IDC_TR_GO, IDC_TR_BREAK, IDC_TR_GOHERE, IDC_TR_EXECUTE, IDC_TR_COMMAND,
                   IDC_TR_LIST})
        EnableWindow(GetDlgItem(dialog, id), enabled);
}

void DebugDialogs::ForgetTraceListing(DBWorkFenster& w)
{
    // Without a Trace dialog nothing is changed, not even the current command.
    if (!w.m_traceDialog)
        return;
    w.m_currentCommand = nullptr;
    FreeDialogListing(w.m_traceDialog);
    SendDlgItemMessageA(w.m_traceDialog, IDC_TR_LIST, LB_RESETCONTENT, 0, 0);
}

void DebugDialogs::ShowBlock(DBWorkFenster& w, HWND dialog, Command* block)
{
    // Remembered so that the block can be listed again after a typed command has run.
    w.m_listedBlock = block;
    FillListing(dialog, IDC_TR_LIST, block, w.m_debugContext);
}

INT_PTR DebugDialogs::Trace(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND list = GetDlgItem(dialog, IDC_TR_LIST);
    auto findCurrent = [&]() -> LRESULT {
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            ListingLine* line = ItemLine(list, i);
            if (line && line->command == w.m_currentCommand)
                return i;
        }
        return -1;
    };
    // Lets the script run on. With the current command cleared no line is drawn blue until the
    // next DW_REFRESH names one.
    auto release = [&]() {
        w.m_continue = true;
        w.m_currentCommand = nullptr;
    };
    switch (message) {
    case WM_INITDIALOG:
        SetListExtent(dialog, IDC_TR_LIST);
        w.m_currentCommand = nullptr;
        return 0;
    case WM_MEASUREITEM:
        MeasureLine(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return 1;
    case WM_DRAWITEM:
        DrawLine(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), w.m_debugContext, w.m_currentCommand, true);
        return 1;
    case DW_REFRESH: {
        SetTraceControls(dialog, true);
        w.m_currentCommand = reinterpret_cast<Command*>(lParam);
        LRESULT at = findCurrent();
        // The command is not in the listed block, so the block on top of the command stack is
        // listed and searched instead; with an empty stack the list is emptied. SendMessage
        // returns only when the list is filled, so the second search sees the new lines.
        if (at < 0) {
            SendMessageA(dialog, DW_SHOWBLOCK, 0,
                         reinterpret_cast<LPARAM>(w.m_commandStack.empty() ? nullptr : w.m_commandStack.back()));
            at = findCurrent();
        }
        if (at >= 0)
            SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
        InvalidateRect(list, nullptr, TRUE);
        return 1;
    }
    case DW_SHOWBLOCK: ShowBlock(w, dialog, reinterpret_cast<Command*>(lParam)); return 1;
    case WM_DESTROY: FreeDialogListing(dialog); return 0;
    // Closing the dialog acts like IDC_TR_GO: the script is let go and runs on without tracing.
    case WM_CLOSE: wParam = IDC_TR_GO; [[fallthrough]];
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_TR_STEP: release(); break;
        case IDC_TR_STEPOVER:
            // The flag has to be set before release(), which clears the current command. With
            // m_traceOn off, commands run inside this one are not traced, and FLAG_STOP_AFTER
            // marks where to stop again.
            if (w.m_currentCommand)
                w.m_currentCommand->SetFlags(uint16_t(w.m_currentCommand->GetFlags() | Command::FLAG_STOP_AFTER));
            w.m_traceOn = false;
            release();
            break;
        case IDC_TR_GO:
            w.m_continue = true;
            FreeDialogListing(dialog);
            // The handle is cleared before the window is destroyed, and the case returns at once
            // because the code after the switch would address controls that no longer exist.
            w.m_traceDialog = nullptr;
            w.m_traceOn = false;
            w.m_currentCommand = nullptr;
            DestroyWindow(dialog);
            return 1;
        case IDC_TR_BREAK: {
            Command* command =
                SelectedCommand(w, dialog, IDC_TR_LIST, "Please select a valid command from the list.", "Note.");
            if (command) {
                if (command->GetBreakExpression())
                    command->SetBreakExpression(nullptr);
                else
                    command->SetFlags(uint16_t(command->GetFlags() ^ Command::FLAG_BREAKPOINT));
                InvalidateRect(list, nullptr, TRUE);
                UpdateWindow(list);
            }
            break;
        }
        case IDC_TR_GOHERE: {
            Command* command =
                SelectedCommand(w, dialog, IDC_TR_LIST, "Please select a valid command from the list.", "Note.");
            if (command) {
                // The stop is placed on the selected command, not the current one, and tracing is
                // turned off until it is reached.
                command->SetFlags(uint16_t(command->GetFlags() | Command::FLAG_STOP_ONCE));
                w.m_traceOn = false;
                release();
            }
            break;
        }
        case IDC_TR_EXECUTE:
            if (w.m_debugParser) {
                // Both are saved because the typed command runs through the same window and may
                // change them; at the end they are listed and marked again.
                Command* listed = w.m_listedBlock;
                Command* current = w.m_currentCommand;
                short old = w.ForbidTrace(1);
                std::string text = ItemText(dialog, IDC_TR_COMMAND);
                SetDlgItemTextA(dialog, IDC_TR_COMMAND, "");
                std::string script;
                // Drops the carriage return of each CR LF pair and keeps a lone one. The added
                // line break ends the last typed line, so that quit stands on a line of its own:
                // "a", CR LF, "b" becomes the lines a, b and quit.
                for (size_t i = 0; i < text.size(); ++i)
                    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                        script += text[i];
                script += "\nquit\n";
                w.m_debugParser->lexstringdo(script.data(), long(script.size()));
                w.m_debugParser->yyparse();
                w.m_debugParser->lexendstringdo();
                w.ForbidTrace(old);
                SendMessageA(dialog, DW_SHOWBLOCK, 0, reinterpret_cast<LPARAM>(listed));
                // Sent after DW_SHOWBLOCK, so that the saved command is looked for in the block
                // just listed.
                SendMessageA(dialog, DW_REFRESH, 0, reinterpret_cast<LPARAM>(current));
            }
            break;
        default: return 0;
        }
        // Once the script has been let go the controls stay disabled until the next DW_REFRESH, so
        // no second step can be given while it runs. Setting a breakpoint does not itself set
        // m_continue.
        if (w.m_continue)
            SetTraceControls(dialog, false);
        return 1;
    }
    return 0;
}
