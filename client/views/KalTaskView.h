#pragma once
// KalTaskView: the full-screen task list (display mode 3, child 107). Win32 only.
//
// One task grid (SysGrid) per shown calendar, in the calendar list's order, set out as a
// matrix of "VollAufSpalten" grids side by side and "VollAufZeilen" rows of grids seen at once
// (KalTaskMatrix.h), scrolled by whole rows of grids with the view's vertical scroll bar. A
// grid lists the tasks of the view's one task list that its calendar shows (KalTaskRows.h):
// its header row is the calendar's name, its rows 1 to n the tasks, its last row the entry row
// where a typed text becomes a new task of that grid's calendar. At most 1000 grids are made
// (a message says when more calendars are shown).
//
// Grid i numbers its notifications from 1690 + 30 i; the view hands each to the grid it came
// from. Every change goes through the calendar window's guarded save (SaveAufgabeChecked) on a
// copy and is followed by a reload, which puts the cursor back on the same task (object id and
// linked calendar) of the grid that has the focus. A reload while any grid's editor is open is
// skipped. Tab and Shift+Tab move between the grids, scrolling one row when the next grid lies
// outside; the Delete key takes the task out of the grid's calendar, and deletes it (after
// question 740 when "AufSicherheitLoeschen" is on) when no other calendar keeps it; clearing a
// task's text deletes it after the same question.
//
// The commands act on the task at the cursor of the current grid (the grid that has or last
// had the focus): properties, Copy, Cut and Paste (format "QuOmbra-Aufgabe"; a pasted task
// goes into the current grid's calendar alone), print (KalTaskViewPrint.cpp: the tasks of the
// current grid's calendar), member, mail, completed, private, confirmation marks, export and
// priorities. The context menu adds menu 106. The options are the task pane's settings and the
// matrix's two, taken at every reload.
#include <memory>
#include <string>
#include <vector>

#include "KalTaskCommands.h"
#include "KalTaskMatrix.h"
#include "KalTaskRows.h"
#include "KalWinWindow.h"
#include "OmbraKalender.h"

class KalPrintout;
class SysGrid;

class KalTaskView : public KalObjectPane, private KalTaskCommandHost {
public:
    explicit KalTaskView(OmbraKalender* kalender);
    ~KalTaskView() override;

    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override;
    void ExecuteCommand(int command) override;
    int IsCommandEnabled(int command) override;
    int IsCommandChecked(int command) override;
    void FillContextMenu(HMENU popup) override;
    void Reload(int mode, int32_t kalId) override;
    void CancelEdit() override;
    int32_t GetCurrentKal() override;
    void ShowById(int32_t objectId, int32_t linkedKalId) override;

    // Prints the tasks of the current grid's calendar (the print dialog, then the printer).
    void Print() override;
    // That printout (Print runs it; tests draw it into a metafile).
    std::unique_ptr<KalPrintout> MakePrintout();

    int GridCount() const { return int(m_grids.size()); }
    SysGrid* GridAt(int i) const { return i >= 0 && i < GridCount() ? m_grids[size_t(i)].grid : nullptr; }
    const KalTaskRows& RowsOf(int i) const { return m_grids[size_t(i)].rows; }
    int32_t KalIdOf(int i) const { return i >= 0 && i < GridCount() ? m_grids[size_t(i)].kalId : 0; }
    int CurrentGrid() const { return m_current; }
    KalTaskMatrix Matrix() const;
    const KalTaskPaneOptions& Options() const { return m_options; }

private:
    struct Pane {
        SysGrid* grid = nullptr;   // owned by its window
        int32_t kalId = 0;
        KalTaskRows rows;
        RECT placed = {0, 0, 0, 0};   // where OnSize put the grid last (in the view)
        bool isPlaced = false;
    };

    LRESULT OnNotify(int grid, int n, WPARAM wParam, LPARAM lParam);
    LRESULT OnCommit(int grid, int column, const char* text);
    int OnKey(int grid, int key);
    void DeleteTask(int grid, OmbraAufgabe* task);
    int AskDelete(const OmbraAufgabe& task);
    void DrawSymbols(int grid, HDC dc, void* record);
    void DrawHeaderPicture(int grid, HDC dc);
    void OnSize();
    void UpdateScrollBar();
    void OnScroll(int code);
    void ScrollTo(int firstRow, bool downwards);
    void FocusGrid(int grid);
    void ReadOptions();
    void FillGrid(int i, const OmbraBenutzer& kal);
    void ReleaseGrids();
    void ChangeTask(int command) override;
    void ChangeConfirmation(int command) override;
    void Paste() override;
    void ExportTask() override;
    void MailTask(int toInstallation) override;
    void BaseCommand(int command) override;
    void ReloadAfter(int32_t result);
    LRESULT Send(int grid, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    int CursorRow(int grid) const;
    int CursorColumn(int grid) const;
    OmbraAufgabe* CursorTask() const;
    OmbraBenutzer* KalOf(int grid) const;
    int AskState(const OmbraAufgabe& task) const;
    bool FocusInside() const;
    bool HoldsFocus(HWND focus) const;
    void UpdateToolbar();
    HINSTANCE Module() const;

    KalAufgabeList m_list;
    std::vector<Pane> m_grids;
    int m_columns = 3;
    int m_visibleRows = 2;
    int m_firstRow = 0;
    bool m_barSet = false;   // the scroll bar as set last
    int m_barMax = 0, m_barPos = 0;
    int m_current = 0;
    HFONT m_font = nullptr;
    int m_fontHeight = 0;   // what m_font was made for
    int m_fontGrids = 0;
    bool m_rebuilt = false;
    bool m_toolbarHeld = false;    // a reload runs: the toolbar is asked at its end
    bool m_toolbarAsked = false;   // something asked for it meanwhile
    KalTaskPaneOptions m_options;
};
