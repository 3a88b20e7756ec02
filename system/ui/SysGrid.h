#pragma once
// SysGrid: the framework's grid control. Win32 only.
//
// A child window of header rows and columns, cell texts, a cursor, keyboard and mouse, in-cell
// editing (a text editor, or the cell control registered for the cell: a list of choices or a
// colour), scroll bars, and the message interface of SysGridProtocol.h. Everything an owner can
// do by message it can also do by calling the member of the same meaning; both reach the same
// code.
//
// The grid object belongs to its window once CreateWin has made it: it deletes itself when the
// window is destroyed (with the window of its parent, or DestroyWindow on the grid). An object
// whose CreateWin failed belongs to its maker. Cell controls registered with the grid belong
// to the grid from then on.
//
// Behaviour (the owner's answers to the notifications steer it):
// - Cursor: arrows, Home and End (with Control: first and last cell), Page Up and Page Down,
//   Tab when the dialog code wants tabs, mouse clicks. Arrows with Control are left to the owner.
//   A move by the user closes an open editor with its text first and tells SGN_LEAVEROW before
//   the row changes; every move tells SGN_CURSORMOVED (and SGN_ROWENTERED with that option).
// - Editing: Enter, a double click (when the owner does not take it) or typing opens the editor
//   on the cursor cell when SGN_MAYEDIT allows; typing replaces the text with the typed
//   character. Enter or leaving the editor takes the text, Escape drops it. A check cell is
//   switched by Space, Enter or a click into its box, through the same SGN_MAYEDIT and
//   SGN_COMMIT. Before its editor opens a cell without a text is offered to SGN_NEEDTEXT.
// - Keys first go to the owner (SGN_KEY); with an open editor only Escape and the function keys
//   do, the editor keeps the others.
// - Clipboard: Control+C copies the selected lines (or the cursor cell) with the columns that
//   SGN_MAYCOPY allows; with line selection on, Control+V pastes lines of tab-separated cells
//   at the cursor row when the owner makes room (SGN_PASTEROWS) and allows each column
//   (SGN_MAYPASTECOLUMN) and text (SGN_MAYPASTETEXT). Delete asks SGN_DELETELINE for every
//   selected line. The grid does nothing with the clipboard without these answers.
// - Columns can be resized by dragging the border of a header cell.
#include "AppWindowObject.h"
#include "GridGeometry.h"
#include "GridModel.h"
#include "SysGridProtocol.h"

#include <memory>
#include <string>
#include <vector>

class SysGridControl;

class SysGrid : public AppWindowObject {
public:
    SysGrid();
    ~SysGrid() override;

    // The grid's window (also GetHwnd()); null until CreateWin.
    HWND hwnd = nullptr;

    // Creates the grid window as a visible child of parent (tab stop, scroll bars, the parent's
    // font when it has one; the parent is the owner that gets the notifications). Returns the
    // window, or null.
    HWND CreateWin(HWND parent, HINSTANCE instance, int x, int y, int width, int height);

    // ---- editing -----------------------------------------------------------------------
    void CancelEdit();
    int IsEditActive() const { return m_editing ? 1 : 0; }
    HWND GetEditWindow() const { return m_editing ? m_editWindow : nullptr; }
    // Opens the editor on the cursor cell (with the list shown for a list cell); 1 when open.
    int OpenEditor(bool showList = false);

    // ---- extents, header, columns ------------------------------------------------------
    int SetMaxExtents(int columns, int rows);
    int SetExtents(int columns, int rows);
    int SetHeader(int columns, int rows);
    int GetExtentX() const { return m_model.Columns(); }
    int GetExtentY() const { return m_model.Rows(); }
    int SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const { return m_model.ColumnWidth(column); }
    int GetRowHeight(int row) const;
    int InsertRows(int row, int count);
    int DeleteRows(int row, int count);

    // ---- notifications and options ------------------------------------------------------
    int SetMessageStart(int base);
    int GetMessageStart() const { return m_base; }
    int SetOption(int option, long value);
    long GetOption(int option) const { return m_model.GetOption(option); }
    void SetOptionShowCursorAlways(int on) { SetOption(sysgrid::kOptShowCursorAlways, on ? 1 : 0); }
    void SetOptionAskColor(int on) { SetOption(sysgrid::kOptAskColor, on ? 1 : 0); }
    void SetOptionBackgroundColor(COLORREF color) { SetOption(sysgrid::kOptBackground, long(color)); }
    COLORREF GetOptionBackgroundColor() const;
    void SetOptionAllowLineSelect(int on) { SetOption(sysgrid::kOptLineSelect, on ? 1 : 0); }
    void SetOptionAskForPassword(int on) { SetOption(sysgrid::kOptAskPassword, on ? 1 : 0); }
    void SetOptionDlgCode(int code) { SetOption(sysgrid::kOptDlgCode, code); }

    // ---- drawing ------------------------------------------------------------------------
    // Holds the grid's drawing while its owner changes many cells or options at once (what
    // WM_SETREDRAW FALSE and TRUE with a redraw do, without changing the window's style twice
    // and redrawing when nothing changed): changes made while held invalidate nothing, and
    // the last release invalidates the whole grid once if anything changed. Holds nest.
    void HoldRedraw(bool hold);
    // Releases one hold like HoldRedraw(false), but leaves the invalidation of the last release
    // to the caller: true when that release found changes (the caller invalidates the grid's
    // window, e.g. together with its neighbours through their parent in one call).
    bool ReleaseRedrawDeferred();

    // ---- cell texts ---------------------------------------------------------------------
    // The input cell: the cell the text operations act on.
    int SetCell(int column, int row);
    int GetCellX() const { return m_model.InputColumn(); }
    int GetCellY() const { return m_model.InputRow(); }
    int Input(const char* text);                        // into the input cell
    int Input(int column, int row, const char* text);   // addresses the cell, then Input
    const char* GetText() const { return m_model.InputText().c_str(); }
    int GetTextLen() const { return int(m_model.InputText().size()); }
    // Copies the input cell's text (at most size - 1 characters, terminated); its length.
    int GetText(char* buffer, int size) const;
    // A cell's text, never null ("" for a cell without text). The pointers of GetText and
    // GetTextDirect (and of SGM_GETTEXT) stay valid until the grid's texts change.
    const char* GetTextDirect(int column, int row) const { return m_model.GetText(column, row).c_str(); }

    // ---- cursor and lines ---------------------------------------------------------------
    int GetCursorX() const { return m_model.CursorColumn(); }
    int GetCursorY() const { return m_model.CursorRow(); }
    int SetCursor(int column, int row);
    int GetLineSelectFrom() const { return m_model.LineSelectFrom(); }
    int GetLineSelectTo() const { return m_model.LineSelectTo(); }
    int GetTopRow() const { return m_top; }
    int SetTopRow(int row);
    int GetLeftColumn() const { return m_left; }
    int SetLeftColumn(int column);

    // ---- cell controls ------------------------------------------------------------------
    // Registers a control (the grid owns it from now on); its number (1, 2, ...), or 0.
    int RegisterControl(SysGridControl* control);
    int SetControl(int column, int row, int number);
    SysGridControl* GetControlObject(int number) const;

    const GridModel& Model() const { return m_model; }
    HFONT GetFont() const { return m_font; }
    // The cell's rectangle in the grid's client area; false when it is not visible.
    bool GetCellRect(int column, int row, RECT& rect) const;

protected:
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class SysGridControl;
    friend class SysGridControlCombo;
    friend class SysGridControlColor;

    // Notification n to the owner (0 when no base is set or the owner is gone).
    LRESULT Notify(int n, WPARAM wParam, LPARAM lParam);
    GridGeometry Geometry() const;
    void UpdateMetrics();
    int DataRowHeight() const;
    const std::vector<int>& HeaderHeights() const;
    void InvalidateCell(int column, int row);
    void InvalidateAll();
    void UpdateScrollBars();
    void ClampScroll();
    void EnsureVisible(int column, int row);
    void SetCursorInternal(int column, int row);   // moves, scrolls, tells the owner
    bool MoveCursorByUser(int column, int row);    // closes the editor, asks SGN_LEAVEROW
    void MoveByKey(GridMove move);
    void AfterLayoutChange();
    void AskForText(int column, int row);   // SGN_NEEDTEXT for a cell without text
    bool IsPasswordColumn(int column);

    // Painting (SysGridPaint.cpp).
    void Paint(HDC dc, const RECT& area);
    void PaintCell(HDC dc, const GridGeometry& geometry, int column, int row, const RECT& cell, HFONT rowFont);
    bool CheckBoxRect(const RECT& cell, RECT& box) const;

    // Input (SysGridInput.cpp).
    void OnKeyDown(UINT key);
    void OnChar(UINT ch);
    void OnMouseDown(int x, int y, bool right, bool doubleClick);
    void OnMouseMove(int x, int y);
    void OnMouseUp();
    void OnScroll(int bar, int code);
    void CopyToClipboard();
    void PasteLines();
    void DeleteSelectedLines();

    // Editing (SysGridEdit.cpp).
    bool StartEdit(int typedChar, bool showList, bool askMayEdit);
    void EndEdit(bool commit);
    void ToggleCheck(int column, int row);
    void CommitText(int column, int row, const std::string& text);
    void PositionEditor();
    void OnEditorLostFocus();
    static LRESULT CALLBACK EditSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT EditorKey(HWND editor, UINT key, bool& handled);

    // Posted to the grid when its editor lost the focus (wParam: the edit's serial number).
    static constexpr UINT kMsgPostedCommit = WM_APP + 0x61;
    void DropEditor();   // closes an open editor without a word to anybody

    GridModel m_model;
    HWND m_owner = nullptr;
    int m_base = 0;
    HFONT m_font = nullptr;
    int m_textHeight = 13;
    mutable std::vector<int> m_headerHeights;
    mutable bool m_headerHeightsValid = false;
    int m_top = 0;
    int m_left = 0;
    bool m_hasFocus = false;
    bool m_inPaint = false;
    int m_redrawHolds = 0;   // HoldRedraw(true) not yet released
    bool m_changedWhileHeld = false;
    struct ScrollValues {
        int min = 0, max = 0;
        UINT page = 0;
        int pos = 0;
        bool valid = false;
    };
    ScrollValues m_vertBar, m_horzBar;   // what the bars were set to last
    bool SetScrollBar(int bar, const SCROLLINFO& info);
    bool m_inScrollUpdate = false;

    // Editor.
    bool m_editing = false;
    HWND m_editWindow = nullptr;
    SysGridControl* m_editControl = nullptr;
    int m_editColumn = 0, m_editRow = 0;
    unsigned m_editSerial = 0;
    WNDPROC m_editOldProc = nullptr;

    // Mouse.
    enum class Drag { None, Lines, Column };
    Drag m_drag = Drag::None;
    int m_dragAnchor = 0;
    int m_dragColumn = 0;
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;

    std::vector<std::unique_ptr<SysGridControl>> m_controls;
};
