#pragma once
// Cell controls of the grid: a cell that carries a control number (SysGrid::SetControl) is
// shown and edited by its control instead of as plain text. Win32 only.
//
// SysGridControlCombo: a list of choices. Its cell text is the decimal index of the chosen
//   entry (the empty text for none) when made with indexText = 1, else the entry's text. The
//   list is a real combo box window from the moment the control is made (GetWindow), so the
//   owner can use the combo box messages (CB_SETITEMDATA, CB_GETITEMDATA, CB_GETCOUNT, ...) at
//   any time; while the cell is edited the combo box sits over the cell. Choosing an entry,
//   Enter or leaving the box takes the choice; Escape drops it.
// SysGridControlColor: a colour given as "red,green,blue"; the cell shows a swatch of the
//   colour before the text; a double click opens the colour dialog, typing edits the text.
#include <windows.h>

#include <string>

class SysGrid;

class SysGridControl {
public:
    SysGridControl() = default;
    virtual ~SysGridControl();
    SysGridControl(const SysGridControl&) = delete;
    SysGridControl& operator=(const SysGridControl&) = delete;

    // The text shown for a cell text.
    virtual std::string DisplayText(const std::string& cellText) const;
    // Draws the cell's content (background and frame are the grid's).
    virtual void DrawCell(HDC dc, const RECT& cell, const std::string& cellText, COLORREF textColor);
    // Whether the control has an editor window of its own (else the grid's text editor edits).
    virtual bool HasEditor() const { return false; }
    // Opens the own editor over the cell; its window, or null.
    virtual HWND BeginEdit(const RECT& cell, const std::string& cellText, int typedChar, bool showList);
    // Closes the own editor; the edited cell text.
    virtual std::string EndEdit();
    // A double click on a cell of the control: true and the new text when it changed the value.
    virtual bool DoubleClick(const std::string& cellText, std::string& newText);
    virtual void SetFont(HFONT font);

    SysGrid* GetGrid() const { return m_grid; }

protected:
    friend class SysGrid;
    // Registration with a grid, and its end (the grid's window is being destroyed).
    virtual void Attach(SysGrid* grid);
    virtual void Detach();
    SysGrid* m_grid = nullptr;
};

class SysGridControlCombo : public SysGridControl {
public:
    SysGridControlCombo(int listOnly = 1, int sorted = 0, int indexText = 1);
    ~SysGridControlCombo() override;

    // Adds an entry; its index, or -1.
    int AddString(const char* text);
    int GetCount() const;
    // The combo box window (valid for the control's whole life) and its list box.
    HWND GetWindow() const { return m_combo; }
    HWND GetListWindow() const;
    // Shows (1) or hides (0) the list: of the open editor, or, when the grid's cursor is on a
    // cell of this control, the editor is opened with its list shown. 1 when done.
    int ShowList(int show);
    int IsListShown() const;

    std::string DisplayText(const std::string& cellText) const override;
    bool HasEditor() const override { return true; }
    HWND BeginEdit(const RECT& cell, const std::string& cellText, int typedChar, bool showList) override;
    std::string EndEdit() override;
    void SetFont(HFONT font) override;

protected:
    void Attach(SysGrid* grid) override;
    void Detach() override;

private:
    int IndexOf(const std::string& cellText) const;
    static LRESULT CALLBACK ComboSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_combo = nullptr;
    WNDPROC m_oldProc = nullptr;
    int m_indexText;
    bool m_editing = false;
};

class SysGridControlColor : public SysGridControl {
public:
    SysGridControlColor() = default;

    static COLORREF GetColorFromString(const char* text);

    void DrawCell(HDC dc, const RECT& cell, const std::string& cellText, COLORREF textColor) override;
    bool DoubleClick(const std::string& cellText, std::string& newText) override;
};
