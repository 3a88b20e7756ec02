#pragma once
// KalTaskPane: the tasks of the shown date beside the day or week view (child 102). Win32 only.
//
// A two-column grid (SysGrid): a tick box for "completed" and the task's text with its symbols
// drawn in front (KalTaskRows.h). Rows 1 to n are the shown tasks, row n + 1 is empty: typing
// a text there and pressing Enter stores a new task in the current calendar. Changing a text,
// ticking a box and the Delete key change the task in place; clearing a task's text deletes
// it. Every change goes through the calendar window's guarded save (SaveAufgabeChecked) and is
// followed by a reload, which puts the cursor back on the same task (object id and linked
// calendar). A reload while a cell is being edited is skipped, so a refresh never disturbs it.
//
// Deleting asks first when "AufSicherheitLoeschen" is on: the Delete key on a task left
// without a calendar, and also a task whose text was cleared (No and Cancel keep the task and
// its text). The Delete key on a task of several calendars only takes it out of the current
// one, without a question.
//
// The grid tells the pane what happens through notifications from kFirstNotification (1690);
// the pane answers them as HandleMessage shows. Commands: properties, Copy, Cut and Paste
// (format "QuOmbra-Aufgabe", KalClipboard.h, KalPasteRules.h), print (KalTaskPanePrint.cpp),
// member, mail, completed, private, priorities, confirmation marks and export of one task.
// The context menu adds menu 106. The pane reads its settings (KalTaskPaneOptions) from the
// calendar window when it is created.
#include <memory>

#include "KalTaskCommands.h"
#include "KalTaskRows.h"
#include "KalWinWindow.h"
#include "OmbraKalender.h"

class KalPrintout;
class KalWindow;
class SysGrid;

// The calendar window's refresh suspended for a scope: while a question, dialog or print run
// is open, a refresh would replace the list whose task the pane is working on.
class KalRefreshHold {
public:
    explicit KalRefreshHold(KalWindow* window);
    ~KalRefreshHold();
    KalRefreshHold(const KalRefreshHold&) = delete;
    KalRefreshHold& operator=(const KalRefreshHold&) = delete;

private:
    KalWindow* m_window;
};

// The framework's message loop switched off and the calendar window's refresh suspended for a
// scope (a reload).
class KalQuietScope {
public:
    explicit KalQuietScope(KalWindow* window);
    ~KalQuietScope();
    KalQuietScope(const KalQuietScope&) = delete;
    KalQuietScope& operator=(const KalQuietScope&) = delete;

private:
    int m_loop;
    KalRefreshHold m_hold;
};

// Appends the items of the first popup of menu resource menuId (with their submenus) to popup
// (the task pane's and the task view's part of the context menu).
void KalAppendMenuResource(HMENU popup, HINSTANCE module, int menuId);

class KalTaskPane : public KalObjectPane, private KalTaskCommandHost {
public:
    static constexpr int kFirstNotification = 1690;   // KM_CHILDNOTIFY

    explicit KalTaskPane(OmbraKalender* kalender);
    ~KalTaskPane() override;

    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override;
    void ExecuteCommand(int command) override;
    int IsCommandEnabled(int command) override;
    int IsCommandChecked(int command) override;
    void FillContextMenu(HMENU popup) override;
    void Reload(int mode, int32_t kalId) override;
    void CancelEdit() override;
    void ShowById(int32_t objectId, int32_t linkedKalId) override;

    // Prints the shown tasks (the print dialog, then the printer).
    void Print() override;
    // The printout of the tasks shown now (Print runs it; tests draw it into a metafile).
    std::unique_ptr<KalPrintout> MakePrintout();

    SysGrid* Grid() const { return m_grid; }
    const KalTaskRows& Rows() const { return m_rows; }
    const KalTaskPaneOptions& Options() const { return m_options; }
    void SetOptions(const KalTaskPaneOptions& options) { m_options = options; }

private:
    LRESULT OnNotify(int n, WPARAM wParam, LPARAM lParam);
    LRESULT OnCommit(int column, const char* text);
    int OnKey(int key);
    void DeleteTask(OmbraAufgabe* task);
    int AskDelete(const OmbraAufgabe& task);
    void DrawSymbols(HDC dc, void* record);
    void DrawHeaderPicture(HDC dc);
    void OnSize();
    void ChangeTask(int command) override;
    void ChangeConfirmation(int command) override;
    void CopyToClipboard(int cut);
    void Paste() override;
    void ExportTask() override;
    void MailTask(int toInstallation) override;
    void BaseCommand(int command) override;
    void SetCell(int column, int row, const std::string& text);
    // The cell's text, set only when it differs.
    void PutText(int column, int row, const char* text);   // unless the cell holds it already
    LRESULT Grid(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    int CursorRow() const;
    int CursorColumn() const;
    OmbraAufgabe* CursorTask() const { return m_rows.TaskOfRow(CursorRow()); }
    void UpdateToolbar();
    HINSTANCE Module() const;
    int32_t TaskKal(const OmbraAufgabe& task) const { return m_kalender->GetBenutzerAufgabe(&task); }
    int32_t AskState(const OmbraAufgabe& task) const { return task.GetIdList().GetAsk(TaskKal(task)); }

    KalAufgabeList m_list;
    KalTaskRows m_rows;
    SysGrid* m_grid = nullptr;
    HFONT m_font = nullptr;
    int m_fontHeight = 0;   // the height m_font was made for
    KalTaskPaneOptions m_options;
};
