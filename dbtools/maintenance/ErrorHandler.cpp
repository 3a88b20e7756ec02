/*
 * Turns a failed database, logfile or server operation into dialogs, a written protocol and a
 * result that tells the caller how to go on: 0 after a repair, 1 when the database is given up or
 * the error is a nested one, EndProgram otherwise. Handle is the entry; it sorts out critical
 * errors first, then callers with a callback, who get one line and no dialog, and then goes by the
 * kind of the error. Only database errors can lead to a repair. The global flags carry the state
 * between calls, including nested ones, and a database given up stays so until ResetState.
 */
#include "ErrorHandler.h"

#include "ErrorProtocol.h"
#include "FileManager.h"
#include "FileManagerError.h"
#include "MendStrings.h"
#include "TransManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

// Recursive because dropping the buffers in HandleDatabaseError can raise another error, which
// enters Handle again on the same thread while the lock is held.
std::recursive_mutex g_lock;
// Set only while HandleDatabaseError has the transaction manager drop its buffers; an error that
// arrives then is a nested one.
std::atomic<bool> g_inErrorHandling{false};
// Set by the first nested database error, which is described in full; further ones add a single
// line, so a series of them cannot flood the protocol.
std::atomic<bool> g_recursive{false};
// Once set, Handle returns 1 at once, without dialog or callback. Atomic, since GivenUp reads it
// without the lock.
std::atomic<bool> g_givenUp{false};
ErrorProtocol* g_protocol = nullptr;   // the protocol of the error being handled

using namespace ErrorHandler;

std::string T(int id)
{
    return MendStrings::Text(id);
}

std::string ServerErrorText(int number)
{
    switch (number) {
    case 1: return "Can't connect";
    case 2: return "Error sending command";
    case 3: return "Error reading answer from server";
    case 4: return "Recordsize doesn't fit";
    default: return "Unknown";
    }
}

std::string ShortDescription(const FileManagerError* error)
{
    if (!error)
        return std::string();
    char text[512];
    error->GetShortDescription(text, sizeof text);
    return text;
}

// Each kind has the codes its own handler can deal with, and any other code is critical: Damaged
// on a database call leads to the repair dialogs, LogFailed on the same call does not. Without an
// error, or with one that has no short description, a call is not critical.
bool IsCritical(const Call& c)
{
    if (!c.error || ShortDescription(c.error).empty())
        return false;
    int code = c.error->GetCode();
    switch (c.kind) {
    case DatabaseKind: return code != FileManagerError::Damaged && code != FileManagerError::Foreign;
    case LogKind: return code != FileManagerError::LogFailed;
    case ServerKind: return code != FileManagerError::Network;
    default: return true;
    }
}

std::string Now()
{
    std::time_t now = std::time(nullptr);
    const char* text = std::ctime(&now);
    std::string s = text ? text : "";
    // ctime ends its text with a line break, which would split the protocol's line.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

void AppendErrorLines(ErrorProtocol& p, const FileManagerError* error)
{
    if (error)
        error->WriteDescription(ErrorProtocol::AppendLine, &p);
}

// The lines about the place of the error, common to database and logfile errors (the string
// ids differ: base 136 for database errors, 41 for logfile errors).
void AppendFileLines(ErrorProtocol& p, const Call& c, bool log)
{
    // The two sets of ids run 95 apart, from 41 and 136 up to 49 and 144. The last pair, 50 and
    // 163, breaks the pattern, because 145 is a progress line of HandleDatabaseError.
    p.Append(MendStrings::Format(log ? 41 : 136, int(c.fileset)));
    if (c.file) {
        p.Append(MendStrings::Format(log ? 42 : 137, long(c.file->table), int(c.file->version), int(c.file->index)));
        if (c.opened) {
            p.Append(T(log ? 43 : 138));
            p.Append(T(c.isExclusive ? (log ? 44 : 139) : (log ? 45 : 140)));
        } else {
            p.Append(T(log ? 46 : 141));
        }
        p.Append(T(c.shouldBeExclusive ? (log ? 47 : 142) : (log ? 48 : 143)));
        if (c.opened && c.lockedRecords > 0)
            p.Append(MendStrings::Format(log ? 49 : 144, int(c.lockedRecords)));
    } else {
        p.Append(T(log ? 50 : 163));
    }
}

int HandleCritical(const Call& c, MendUi& ui, void (*callback)(const char*, void*), void* data)
{
    std::string description = ShortDescription(c.error);
    if (callback) {
        callback(CallbackLine(c).c_str(), data);
        return EndProgram;
    }
    // A critical error in the middle of a database error adds its lines to the outer protocol and
    // closes it here, as an end through EndTheProgram would run no destructor for it.
    if (g_inErrorHandling && g_protocol) {
        g_protocol->Append(T(12));
        g_protocol->Append(T(13));
        g_protocol->Append(description);
        g_protocol->Close();
    }
    ui.Dialog(MakeDialog("critical", description));
    return EndProgram;
}

// Runs in a fixed order: describe the error, drop the buffers, ask for the repair, lock out the
// other users, repair. A user who declines at either question gives the database up. A nested call
// only adds to the outer protocol and returns 1, leaving the dialogs to the outer call.
int HandleDatabaseError(const Call& c, MendUi& ui, Maintenance::RepairFunc repair)
{
    if (g_inErrorHandling) {
        // An error while the transaction manager drops its buffers.
        if (g_protocol) {
            if (g_recursive) {
                g_protocol->Append(T(90));
            } else {
                g_recursive = true;
                g_protocol->Append(T(88));
                if (c.error) {
                    g_protocol->Append(T(89));
                    AppendErrorLines(*g_protocol, c.error);
                }
            }
        }
        return 1;
    }
    // Help leads back to the first dialog; any other answer goes on.
    while (ui.Dialog(MakeDialog("first")) == Help)
        ui.Dialog(MakeDialog("help"));
    // The answer to the dialog is the protocol's mode, so the user chooses before the first line
    // is appended.
    ErrorProtocol protocol(ui, ui.Dialog(MakeDialog("description")));
    g_protocol = &protocol;
    // Declared after protocol and so destroyed before it: on every return g_protocol is null
    // before the protocol it points to is gone.
    struct Forget {
        ~Forget() { g_protocol = nullptr; }
    } forget;

    protocol.Append(T(116) + " " + Now());
    if (c.error) {
        protocol.Append(T(117));
        AppendErrorLines(protocol, c.error);
    }
    protocol.Append(T(118));
    protocol.Append(T(119));
    if (int routine = RoutineString(c.number))
        protocol.Append(T(routine));
    AppendFileLines(protocol, c, false);

    g_inErrorHandling = true;
    // Cleared for each new error, so that its first nested error is described in full.
    g_recursive = false;
    protocol.Append(T(145));
    if (c.tm)
        c.tm->deleteallbuffersandfiles();
    protocol.Append(T(146));
    g_inErrorHandling = false;

    if (ui.Dialog(MakeDialog("repair")) != Repair) {
        protocol.Append(T(155));
        protocol.Close();
        g_givenUp = true;
        return 1;
    }
    protocol.Append(T(156));
    // Left for the repair only when lockallnetids succeeded (or there is no transaction manager).
    // A failed lock shows a message and asks again, so the user can have others leave the database
    // or cancel.
    for (;;) {
        if (ui.Dialog(MakeDialog("confirm")) != Repair) {
            protocol.Append(T(164));
            protocol.Close();
            g_givenUp = true;
            return 1;
        }
        protocol.Append(T(165));
        if (c.tm && !c.tm->lockallnetids()) {
            protocol.Append(T(167));
            ui.Message(T(168), T(178), "", 16);
            continue;
        }
        protocol.Append(T(166));
        protocol.Append(T(169));
        break;
    }
    // An error that names no file has nothing to repair and counts as repaired once the buffers
    // are dropped. With a file, a missing repair function or transaction manager counts as a
    // failed repair. The repair's own lines go into the protocol.
    bool repaired = !c.file || (repair && c.tm &&
                                repair(c.tm, c.fileset, c.file->table, c.file->version, c.file->repair,
                                       ErrorProtocol::AppendLine, &protocol) != 0);
    if (repaired) {
        protocol.Append(T(177));
        protocol.Close();
        if (c.tm)
            c.tm->releasenetids();
        return 0;
    }
    // Released before the dialog, which may stand open for long while others wait.
    if (c.tm)
        c.tm->releasenetids();
    ui.Dialog(MakeDialog("giveup"));
    protocol.Append(T(176));
    protocol.Close();
    g_givenUp = true;
    return 1;
}

// A logfile error has no repair and ends in EndProgram. A nested one does not ask for a mode but
// uses None, and leaves one line in the outer protocol.
int HandleLogError(const Call& c, MendUi& ui)
{
    int mode;
    if (g_inErrorHandling) {
        if (g_protocol)
            g_protocol->Append(T(25));
        ui.Dialog(MakeDialog("logrecursion"));
        mode = ErrorProtocol::None;
    } else {
        mode = ui.Dialog(MakeDialog("logfile"));
    }
    ErrorProtocol protocol(ui, mode);
    protocol.Append(T(38) + " " + Now());
    if (c.error) {
        protocol.Append(T(39));
        AppendErrorLines(protocol, c.error);
    }
    protocol.Append(T(40));
    AppendFileLines(protocol, c, true);
    int place = 0, adviceClass = 0;
    LogPlace(c.number, place, adviceClass);
    // A number without a row in LogPlace gets neither place nor advice.
    if (place) {
        protocol.Append(T(place));
        protocol.Append(T(79));
        // Class 1 gives the strings 80 to 82, class 2 only 83 and class 3 84 to 87: number 12 has
        // place 61 and class 2, so it is followed by 79 and 83.
        int from = adviceClass == 1 ? 80 : (adviceClass == 2 ? 83 : 84);
        int to = adviceClass == 1 ? 82 : (adviceClass == 2 ? 83 : 87);
        for (int id = from; id <= to; ++id)
            protocol.Append(T(id));
    }
    protocol.Close();
    return EndProgram;
}

}   // namespace

namespace ErrorHandler {

// Criticality is tested before the kind, so a critical logfile or server error gets the first text
// as well.
std::string CallbackLine(const Call& c)
{
    if (IsCritical(c))
        return "Critical error working with database: " + ShortDescription(c.error);
    if (c.kind == ServerKind)
        return "Critical error communicating with database server: " + ServerErrorText(c.number);
    char line[512];
    const char* format = c.kind == DatabaseKind
                             ? "Database error: Values (%d,%d,%ld,%d,%d,%d,%d,%d,%d)"
                             : "Critical error working with database-logfile:Values (%d,%d,%ld,%d,%d,%d,%d,%d,%d)";
    // Both formats take the same nine values, and a call without a file has zeros for table,
    // version and index. An error number 5 on table 150, version 1 of fileset 2, opened and not
    // nested, reads (0,2,150,1,0,1,0,0,5).
    std::snprintf(line, sizeof line, format, g_inErrorHandling ? 1 : 0, int(c.fileset),
                  c.file ? long(c.file->table) : 0L, c.file ? int(c.file->version) : 0, c.file ? int(c.file->index) : 0,
                  int(c.opened), int(c.shouldBeExclusive), int(c.lockedRecords), int(c.number));
    return line;
}

// The lock is held through all dialogs, so an error on another thread waits until this one is
// settled and, if the database was given up, returns 1 without asking again.
int Handle(const Call& c, MendUi& ui, void (*callback)(const char*, void*), void* data, Maintenance::RepairFunc repair)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_givenUp)
        return 1;
    // c.error is read after this, so it has to stay valid when the slot is cleared.
    FileManager::ClearError();
    if (IsCritical(c))
        return HandleCritical(c, ui, callback, data);
    if (callback) {
        callback(CallbackLine(c).c_str(), data);
        return EndProgram;
    }
    switch (c.kind) {
    case ServerKind: ui.Dialog(MakeDialog("server", ServerErrorText(c.number))); return EndProgram;
    case DatabaseKind: return HandleDatabaseError(c, ui, repair);
    default: return HandleLogError(c, ui);
    }
}

void EndTheProgram()
{
    // _Exit runs no destructors or exit handlers and need not write out open streams, so they are
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(ExitCode);
}

// Maps 1 to 12 onto the strings 120 to 131 and 96 to 99 onto 132 to 135; 0 means that the protocol
// gets no line for the number. So 5 gives 124 and 97 gives 133.
int RoutineString(int number)
{
    if (number >= 1 && number <= 12)
        return 119 + number;
    if (number >= 96 && number <= 99)
        return 132 + (number - 96);
    return 0;
}

// Each row holds a number, the string of its place and its advice class. Numbers without a row,
// such as 8 or 13, leave both results 0.
void LogPlace(int number, int& place, int& adviceClass)
{
    static const int table[][3] = {
        {1, 51, 1},  {2, 52, 1},  {3, 53, 1},  {4, 54, 1},  {5, 55, 1},  {6, 56, 1},  {7, 57, 1},
        {9, 58, 3},  {10, 59, 3}, {11, 60, 1}, {12, 61, 2}, {14, 62, 3}, {16, 63, 3}, {17, 64, 1},
        {18, 65, 1}, {19, 66, 1}, {20, 67, 1}, {21, 68, 1}, {22, 69, 1}, {23, 70, 1}, {24, 71, 1},
        {30, 72, 1}, {50, 73, 1}, {51, 74, 3}, {60, 75, 1}, {61, 76, 1}, {70, 77, 1}, {71, 78, 3},
    };
    place = 0;
    adviceClass = 0;
    for (const auto& row : table)
        if (row[0] == number) {
            place = row[1];
            adviceClass = row[2];
        }
}

namespace {
// The dialogs of the handler: title, box, runs of lines (string ids first to last from a column
// and row down), the row of the error's text (0: none) and the buttons (id, string, column,
// row).
struct LineRun {
    // The run {15, 18, 2, 1} puts the strings 15 to 18 in column 2 of the rows 1 to 4.
    int first, last, column, row;
};
struct ButtonSpec {
    // The id is what the handlers compare the dialog's answer with, string the caption's string
    // id.
    int id, string, column, row;
};
struct DialogSpec {
    const char* name;
    int title, column, row, width, height;
    std::vector<LineRun> lines;
    int textColumn, textRow;
    std::vector<ButtonSpec> buttons;
};
const std::vector<DialogSpec>& Dialogs()
{
    static const std::vector<DialogSpec> dialogs = {
        {"critical", 14, 5, 7, 70, 10, {{15, 18, 2, 1}, {19, 19, 2, 6}}, 2, 5, {{Ok, 6, 30, 8}}},
        {"server", 20, 2, 3, 76, 15, {{21, 22, 1, 1}, {23, 24, 1, 4}}, 1, 3, {{Ok, 6, 14, 9}}},
        {"logrecursion", 26, 5, 3, 70, 15, {{27, 30, 2, 1}}, 0, 0, {{Ok, 6, 14, 7}}},
        {"logfile",
         31,
         2,
         3,
         76,
         15,
         {{32, 37, 1, 1}},
         0,
         0,
         {{Print, 7, 14, 9}, {Show, 8, 14, 10}, {NoDescription, 9, 14, 11}}},
        {"first", 91, 5, 7, 70, 10, {{92, 92, 2, 1}, {93, 95, 2, 3}}, 0, 0, {{Help, 4, 30, 7}, {Ok, 6, 30, 8}}},
        {"help", 96, 1, 1, 78, 20, {{97, 97, 1, 1}, {98, 102, 1, 3}, {103, 109, 1, 9}}, 0, 0, {{Ok, 6, 34, 17}}},
        {"description",
         110,
         5,
         5,
         70,
         13,
         {{111, 115, 1, 1}},
         0,
         0,
         {{Print, 7, 14, 7}, {Show, 8, 14, 8}, {NoDescription, 9, 14, 9}}},
        {"repair", 147, 5, 5, 70, 13, {{148, 154, 1, 1}}, 0, 0, {{Repair, 5, 20, 9}, {Cancel, 10, 20, 10}}},
        {"confirm", 157, 5, 5, 70, 13, {{158, 162, 1, 1}}, 0, 0, {{Repair, 5, 20, 7}, {Cancel, 10, 20, 8}}},
        {"giveup", 170, 2, 7, 75, 10, {{171, 175, 1, 1}}, 0, 0, {{Ok, 6, 36, 7}}},
    };
    return dialogs;
}
}   // namespace

// Looks the strings up on each call. An unknown name gives a DynaDialog without lines or buttons,
// and text is ignored by a dialog whose textRow is 0.
DynaDialog MakeDialog(const std::string& name, const std::string& text)
{
    DynaDialog d;
    for (const DialogSpec& spec : Dialogs()) {
        if (name != spec.name)
            continue;
        d.title = T(spec.title);
        d.column = spec.column;
        d.row = spec.row;
        d.width = spec.width;
        d.height = spec.height;
        for (const LineRun& run : spec.lines)
            for (int id = run.first, row = run.row; id <= run.last; ++id, ++row)
                d.lines.push_back({run.column, row, T(id)});
        if (spec.textRow)
            d.lines.push_back({spec.textColumn, spec.textRow, text});
        // The error's text is added last but may belong between the runs: in "critical" it stands
        // in row 5, between the rows 4 and 6. The sort does not keep the order of equal rows, so
        // no two lines should share one.
        std::sort(d.lines.begin(), d.lines.end(),
                  [](const DynaDialog::Line& a, const DynaDialog::Line& b) { return a.row < b.row; });
        for (const ButtonSpec& b : spec.buttons)
            d.buttons.push_back({b.id, T(b.string), b.column, b.row});
    }
    return d;
}

// Not to be called from within a handling: the recursive lock would let the same thread in and the
// outer call would lose its protocol pointer.
void ResetState()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_inErrorHandling = false;
    g_recursive = false;
    g_givenUp = false;
    g_protocol = nullptr;
}

bool GivenUp()
{
    return g_givenUp;
}

}   // namespace ErrorHandler
