#pragma once
// AppDyna: a dialog built at run time from lines of text and buttons placed in character cells
// (columns and rows of the dialog font's average character width and line height). Its result
// is the id of the button that closed it (0 when the window was closed otherwise). It can run
// modally (Run) or stay open while the program writes into its lines and waits for a button
// (Open, SetText, Wait, Close). Win32 only.
#include "AppWindowObject.h"

#include <string>
#include <vector>

class DynaItem {
public:
    DynaItem(int id = 0, const char* text = "") : m_id(id), m_text(text ? text : "") {}
    int GetId() const { return m_id; }
    const char* GetText() const { return m_text.c_str(); }
    void SetText(const char* text) { m_text = text ? text : ""; }

private:
    int m_id;
    std::string m_text;
};

class AppDyna : public AppWindowObject {
public:
    // Position and size of the window in character cells (relative to the owner's client
    // area, or to the screen without owner).
    AppDyna(const char* title, int column, int row, int width, int height);
    ~AppDyna() override;

    // A line of text at (column, row), width cells wide (0: to the right edge). Its index.
    int AddText(int column, int row, const char* text, int width = 0);
    int SetText(int index, const char* text);
    int GetTextCount() const { return int(m_lines.size()); }
    std::string GetLineText(int index) const;
    // A button at (column, row); its id is the dialog's result when it is pressed. Buttons of
    // one column are as wide as the widest of them; one with another in the next row is one
    // row high (else one and a half).
    int AddButton(const DynaItem& item, int column, int row);

    // Shows the window; 0, or -1 when it could not be made.
    int Open(HWND owner = nullptr);
    // Pumps messages until a button is pressed or the window is closed; the result.
    int Wait();
    // Open, Wait with the owner disabled, Close; the result.
    int Run(HWND owner = nullptr);
    void Close();
    int GetResult() const { return m_result; }
    // Presses a button by id, as the user would (for keyboard and tests).
    void Press(int id);
    HWND GetButton(int id) const;

protected:
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Line {
        int column, row, width;
        std::string text;
        HWND window = nullptr;
    };
    struct Button {
        DynaItem item;
        int column, row;
        HWND window = nullptr;
    };
    void MakeControls();

    std::string m_title;
    int m_column, m_row, m_width, m_height;
    int m_cellWidth = 7, m_cellHeight = 16;
    std::vector<Line> m_lines;
    std::vector<Button> m_buttons;
    int m_result = -1;
    bool m_closed = false;
};
