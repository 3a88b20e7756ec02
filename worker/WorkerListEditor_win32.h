#pragma once
// WorkerListEditor: the editor of one list setting on a page of the worker's settings sheet, a
// one-column SysGrid made at the place of a hidden placeholder of the page.
//
// Row 0 is the header, then one row per entry, then one empty input row. Typing into the input
// row adds an entry (and a new empty row follows it); clearing a middle row's text removes the
// row; Delete removes the cursor row unless it is the header or the input row. A calendar list
// holds in each cell a chooser of the local calendars (entry index as the cell's text, the
// calendar id as the entry's item data); stored ids of no local calendar are not shown and so
// not written back.
//
// The grid sends its notifications (base + offset) to the page, which hands them to Notify:
// offset 0 may the row be edited, 1 the edit of a cell ended, 2 a key, 9 the background colour
// (the window colour while the list is in use, the button face colour while it is not).
#include "WorkerSettingsPages.h"

#include <windows.h>

#include <string>
#include <vector>

class SysGrid;
class SysGridControlCombo;

class WorkerListEditor {
public:
    // Makes the grid at the placeholder control (hidden from then on), in the tab order behind
    // `behind` (null: first). `calendars` (may be null) makes it a calendar list.
    void Create(HWND page, HINSTANCE module, int placeholderId, HWND behind, const std::string& header, int base,
                const std::string& value, const std::vector<WorkerPages::CalendarChoice>* calendars);

    bool Owns(UINT message) const;
    // Answers a notification of this grid: true when the page answers, with the answer in
    // `result`; `changed` tells that rows were added or removed.
    bool Notify(UINT message, WPARAM wParam, LPARAM lParam, bool mayEdit, LRESULT& result, bool& changed);

    void SetInUse(bool inUse);
    // Rows of the grid, header and input row included.
    int Rows() const;
    // The list text of the rows.
    std::string Value() const;
    HWND Window() const;

private:
    void SetChooser(int row);
    void RemoveRow(int row);

    SysGrid* m_grid = nullptr;                // owned by its window
    SysGridControlCombo* m_combo = nullptr;   // owned by the grid
    int m_comboNumber = 0;
    int m_base = 0;
    bool m_inUse = true;
};
