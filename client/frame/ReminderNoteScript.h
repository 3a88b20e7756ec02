#pragma once
// Note scripts of reminders. Portable.
//
// A note whose first character is an at sign is a script: the text to run is the note without
// that at sign (without both when the second character is one too), followed by "\nquit\n".
// A note that begins with two at signs runs instead of the reminder dialog.
//
// A note can come from an import, a mail, the web or another installation, so it runs only
//   - when this computer allows note scripts ("qu.ini" [Allgemein] ReminderScripts=1, read by
//     KalAMInst), and
//   - for an object made in this installation: no external reference (GetExternalRefCount 0),
//     import status 0 (GetStatusImport) and linked-calendar id 0 (GetLinkedKalId).
// Otherwise the note counts as a plain note: nothing runs, and a note with two at signs still
// gets its dialog, so the reminder is never lost.
//
// ReminderScriptRunner runs the text in a restricted script context (ScriptRights::Restricted,
// with its step, time and size limits), made with the program's command line and 10000, error
// output off, not interactive, an empty IOContext; the result is not looked at. RequestStop,
// from any thread, ends a running script before its next statement and keeps every later Run
// from starting until Reset (the reminder thread is ending).
#include <atomic>
#include <mutex>
#include <string>

class EvalContext;
class OmbraObject;

enum class ReminderNoteKind {
    Plain,        // no script: the dialog shows
    Script,       // "@": the script runs, then the dialog shows
    ScriptOnly,   // "@@": the script runs instead of the dialog
};

struct ReminderNote {
    ReminderNoteKind kind = ReminderNoteKind::Plain;
    std::string text;   // what runs: the script followed by "\nquit\n"; empty for a plain note
};

// The note's kind and script as this computer and this object allow it.
ReminderNote ReadReminderNote(const OmbraObject& object, bool scriptsAllowed);
// Whether the object was made in this installation (see above).
bool IsLocalObject(const OmbraObject& object);

class ReminderScriptRunner {
public:
    explicit ReminderScriptRunner(std::string commandLine) : m_commandLine(std::move(commandLine)) {}

    void Run(const std::string& text);
    void RequestStop();
    void Reset();

private:
    std::string m_commandLine;
    std::mutex m_mutex;
    EvalContext* m_running = nullptr;   // guarded by m_mutex
    bool m_stopped = false;             // guarded by m_mutex
};
