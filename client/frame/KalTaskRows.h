#pragma once
// KalTaskRows: the task pane's portable rules, apart from its window (KalTaskPane.h).
//
// Rows of the pane's grid: row 0 is the header, rows 1 to n the shown tasks in list order,
// row n + 1 the empty row where a new task is typed. The rows are settled when the pane
// reloads: a task changed in memory afterwards (ticked, saved or refused) keeps its row until
// the next reload, so a row always names the task the grid shows in it.
//
// Symbols in front of a task's text, in this order and each under its setting: priority,
// confirmation (any state in any calendar), member, reminder, recurring, note, type (1 to 4,
// always), private. Small ones are 8 pixels square (row height below 17), large ones 16. They
// are set in columns: as many rows of symbols as fit into the cell's height (at least one),
// and as many columns as the count needs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OmbraAufgabe.h"
#include "OmbraBenIdList.h"

class KalWindowSettings;

// The pane's fourteen settings (names without their ending; KalWindowSettings reads them).
struct KalTaskPaneOptions {
    int32_t showPrioritaet = 1;    // "AufShowPrioritaet"
    int32_t showAsk = 1;           // "AufShowAsk"
    int32_t showMnr = 1;           // "AufShowMnr"
    int32_t showAlarm = 1;         // "AufShowAlarm"
    int32_t showWied = 1;          // "AufShowWied"
    int32_t showNotiz = 1;         // "AufShowNotiz"
    int32_t showPrivat = 1;        // "AufShowPrivat"
    int32_t showOverdue = 1;       // "AufShowEndedIfNotErledigt"
    int32_t confirmDelete = 1;     // "AufSicherheitLoeschen"
    int32_t confirmTyping = 0;     // "AufSicherheitTastatur"
    int32_t doubleProperty = 0;    // "AufDoubleProperty"
    int32_t fontHeight = 12;       // "AufFontHeight", pixels
    int32_t erledigtDisplay = 0;   // "AufErledigtDisplay": 0 struck through, 1 grey, 2 hidden, 3 box only

    static KalTaskPaneOptions FromSettings(const KalWindowSettings& settings);
    // Whether completed tasks are listed at all.
    int ShowsDone() const { return erledigtDisplay != 2; }
};

// The text of a task's check cell: byte 1 and "X" when done, byte 1 and a blank when not.
std::string KalTaskCheckText(int done);
// Whether a committed check cell text means done: its second character is "X".
int KalTaskCheckTextDone(const std::string& text);

// The tasks of the rows 1 to n. The tasks are the list's (not owned).
class KalTaskRows {
public:
    // Keeps the tasks of the list that isShown accepts, in list order.
    template <class List, class Predicate>
    void Build(const List& list, Predicate isShown)
    {
        m_tasks.clear();
        for (const auto& task : list)
            if (isShown(task.get()))
                m_tasks.push_back(task.get());
    }
    void Clear() { m_tasks.clear(); }
    int Count() const { return static_cast<int>(m_tasks.size()); }
    // The task of a row; null for row 0, the new-task row and rows outside.
    OmbraAufgabe* TaskOfRow(int row) const;
    // The row of the first task with that object id and linked-calendar id; 0 for none.
    int RowOf(int32_t objectId, int32_t linkedKalId) const;
    int IsTaskRow(int row) const { return row >= 1 && row <= Count(); }
    int NewTaskRow() const { return Count() + 1; }

private:
    std::vector<OmbraAufgabe*> m_tasks;
};

struct KalSymbolIds {
    int bitmap = 0;
    int mask = 0;
    bool operator==(const KalSymbolIds&) const = default;
};

// The symbols of a task in drawing order. taskKal: the calendar the task is shown for
// (OmbraKalender::GetBenutzerAufgabe), for its confirmation symbol. large: the 16-pixel set;
// selected: the variants of a selected row (member, recurring, note).
std::vector<KalSymbolIds> KalTaskSymbols(const OmbraAufgabe& task, const KalTaskPaneOptions& options, int32_t taskKal,
                                         int large, int selected);

// Where the symbols of a row go: size 8 below a row height of 17, else 16; rows of symbols =
// cell height / size (at least 1), columns = count / rows rounded up; the vertical offset
// centres a single row of symbols in the row ((row height - size - 1) / 2, 0 when negative or
// with several rows).
struct KalSymbolLayout {
    int size = 8;
    int rows = 1;
    int columns = 0;
    int offset = 0;
    // The place of symbol k relative to the cell's left and top.
    int X(int k) const { return columns ? (k % columns) * size : 0; }
    int Y(int k) const { return columns ? (k / columns) * size + offset : offset; }
    // How far the text moves right: the columns, and one pixel more when there is a symbol.
    int TextShift() const { return columns * size + (columns > 0 ? 1 : 0); }
};
KalSymbolLayout KalTaskSymbolLayout(int count, int cellHeight, int rowHeight);

// A copy of the task of its own class (a recurring task stays recurring): the previous state
// that a change is saved against.
std::unique_ptr<OmbraAufgabe> KalTaskCopy(const OmbraAufgabe& task);

// The Delete key on a task: the calendar that leaves its list, the current calendar when it is
// in the list, else the list's first one (0 for an empty list). Nothing is changed.
int32_t KalTaskCalendarToLeave(const OmbraBenIdList& list, int32_t currentKal);
