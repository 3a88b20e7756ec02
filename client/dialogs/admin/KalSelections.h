#pragma once
// The predefined calendar selections: applying one to a calendar engine, and what the
// selections dialog reads, compares and stores. Portable.
//
// Tables of file set 30: CalendarSelectionTable (32) field 1 id, 2 name, 3 saved for (0 this
// workstation, 1 this login, 2 everybody), 4 workstation key number (the workstation number
// plus 1), 5 login id, 6 the calendar to make current (0 keep it, -1 the login's default
// calendar, else a calendar id); SelectionMemberTable (33) key (selection id, position), field
// 3 the calendar id (0 the current calendar, -1 the login's default calendar), field 4 always 1.
//
// Applying (ShowKalList), with the stored current value c and the member ids in order:
//   1. c = -1 is the login's default calendar (as the member -1 is); 0, an id without a
//      calendar of the engine's list, or a calendar linked to another installation: the
//      current calendar. Without a login -1 is the current calendar too.
//   2. Member 0 becomes c; member -1 the login's default calendar, or is dropped without one;
//      c is appended when the list does not hold it. An id met a second time is dropped.
//   3. c becomes current when it is not.
//   4. Every calendar of the engine's list not in the list is hidden; every hidden one in the
//      list is shown, and a linked one newly shown is noted for the reload: the first one's
//      id, and a second one makes the reload "several" (mode 1).
//   5. The list becomes the engine's display order (SetSortKals).
// The caller reloads its panes with the answer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KalCalendarMenu.h"

class FileSet;
class OmbraKalender;

// How the panes reload after a selection was applied: KalWindow::ReloadPanes(mode, kalId).
struct KalSelectionReload {
    int mode = 0;        // 1 when two or more linked calendars were newly shown
    int32_t kalId = 0;   // the first linked calendar newly shown, 0 none
    bool operator==(const KalSelectionReload&) const = default;
};

KalSelectionReload ShowKalList(OmbraKalender& engine, int32_t current, std::vector<int32_t>& ids);

// A selection as stored: the row of table 32 and its members by position.
struct KalSelectionRecord {
    std::string name;
    int32_t savedFor = 0;
    int32_t platz = 0;
    int32_t loginId = 0;
    int32_t currentKal = 0;
    std::vector<int32_t> members;
};

// Reads a selection (a selection without a row reads as empty); 0, or an error code.
int ReadKalSelection(FileSet* fs, int32_t id, KalSelectionRecord& record);
// Applies a stored selection to the engine; the reload of the panes it asks for.
KalSelectionReload ApplyKalSelection(OmbraKalender& engine, int32_t id);

// Does what the dialog shows differ from what is stored (name exactly, "save for", the
// current calendar, the members in content and order)?
bool KalSelectionChanged(const KalSelectionRecord& stored, const KalSelectionRecord& shown);
// Stores the selection in one changing transaction: fields 2 to 6 (4 and 5 as given, the
// saving window's), every member row of the id rewritten. 0, or an error code with nothing
// stored (the error in the slot).
int StoreKalSelection(FileSet* fs, int32_t id, const KalSelectionRecord& shown);
// Deletes the selection's row and its member rows in one changing transaction.
int DeleteKalSelection(FileSet* fs, int32_t id);
// Every row of table 32 in table order.
std::vector<KalSelectionRow> ReadKalSelectionRows(FileSet* fs);
// Does the dialog list the row? An administrator sees every row; anyone else the rows that
// belong to the window (KalCalendarMenu::SelectionBelongs) but those saved for everybody.
bool KalSelectionListed(const KalSelectionRow& row, bool admin, int32_t platzKey, bool loginActive, int32_t loginId);

// The block moves of the "Displayed Calendars" list: the selected entries one place up (or
// down); a selected entry at the top (bottom), and the block of selected entries touching it,
// stays. selected runs beside items and moves with them.
template <class T>
void MoveSelectedUp(std::vector<T>& items, std::vector<bool>& selected);
template <class T>
void MoveSelectedDown(std::vector<T>& items, std::vector<bool>& selected);

inline void SwapFlags(std::vector<bool>& flags, size_t i)
{
    const bool was = flags[i];
    flags[i] = flags[i - 1];
    flags[i - 1] = was;
}

template <class T>
void MoveSelectedUp(std::vector<T>& items, std::vector<bool>& selected)
{
    for (size_t i = 1; i < items.size() && i < selected.size(); ++i)
        if (selected[i] && !selected[i - 1]) {
            std::swap(items[i], items[i - 1]);
            SwapFlags(selected, i);
        }
}

template <class T>
void MoveSelectedDown(std::vector<T>& items, std::vector<bool>& selected)
{
    const size_t n = std::min(items.size(), selected.size());
    for (size_t i = n; i-- > 1;)
        if (selected[i - 1] && !selected[i]) {
            std::swap(items[i], items[i - 1]);
            SwapFlags(selected, i);
        }
}
