#pragma once
// The database error handler (tmsysverwalt): the framework calls it when its transaction
// manager meets a damaged table file (kind 1), cannot use its transaction log (kind 0), or
// cannot talk to the database server (kind 2).
//
// With the host's callback installed (DataBase::SysVerwaltCallBackFunc: the services and the
// conduit) the handler hands it one line and the program ends. Otherwise it tells the user in
// the dialogs below, writes the error description to "errors.dab" (ErrorProtocol), offers the
// repair of the damaged table, and ends the program when it cannot go on. The program ends with
// ExitCode, never with the code of a success.
//
// An error object counts as critical (the program ends at once) when it reports something
// other than what the kind names: a damaged or foreign file for kind 1, a failed log for
// kind 0, the network for kind 2. (The data store gives every error a short description, so the
// description alone cannot tell a critical error.)
//
// State kept between calls, guarded for several threads (one error is handled at a time; a
// second thread waits): the in-error-handling flag (while the transaction manager drops its
// buffers), the recursive flag, and the given-up flag (after the user declined the repair or it
// failed: every later call returns 1 at once).
#include "DataBase.h"
#include "MaintenanceLibrary.h"
#include "MendUi.h"

#include <string>

class FileManagerError;

namespace ErrorHandler {
constexpr int ExitCode = 3;
constexpr int EndProgram = -1;
enum Kind : short { LogKind = 0, DatabaseKind = 1, ServerKind = 2 };
enum Button { Help = 5000, Repair = 5001, Ok = 5002, Print = 5000, Show = 5001, NoDescription = 5002, Cancel = 5000 };

struct Call {
    TransManager* tm = nullptr;
    FileManagerError* error = nullptr;
    short kind = DatabaseKind;
    short number = 0;
    uint8_t fileset = 0;
    const DataBase::FileDescription* file = nullptr;
    short opened = 0, shouldBeExclusive = 0, isExclusive = 0, lockedRecords = 0;
};

// 0 repaired, 1 handled, or EndProgram: the caller ends the program (EndTheProgram).
int Handle(const Call& call, MendUi& ui, void (*callback)(const char*, void*), void* callbackData,
           Maintenance::RepairFunc repair);
[[noreturn]] void EndTheProgram();

// The one line for the host's callback.
std::string CallbackLine(const Call& call);
// The dialogs by their table (name: critical, server, logrecursion, logfile, first, help,
// description, repair, confirm, giveup); text: the description or error text where the dialog
// shows one.
DynaDialog MakeDialog(const std::string& name, const std::string& text = std::string());
// The routine string of a database error number (0: none), the place and advice class of a
// logfile error number (place 0: none).
int RoutineString(int number);
void LogPlace(int number, int& place, int& adviceClass);

// For tests: forgets the state (a fresh library).
void ResetState();
bool GivenUp();
}   // namespace ErrorHandler
