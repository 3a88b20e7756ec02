// Note scripts of reminders (ReminderNoteScript.h).
#include "ReminderNoteScript.h"

#include "DBParser.h"
#include "EvalContextFunc.h"
#include "IOContext.h"
#include "OmbraObject.h"

namespace {
// Turns a reminder's note into script text and runs it so that another thread can stop it.
// ReadReminderNote decides what may run; Run puts the address of its local context into m_running,
// where RequestStop finds it. Both sides take m_mutex for that pointer and the stop flag.
constexpr int kScriptStringSlots = 10000;
}

bool IsLocalObject(const OmbraObject& object)
{
    return object.GetExternalRefCount() == 0 && object.GetStatusImport() == 0 && object.GetLinkedKalId() == 0;
}

ReminderNote ReadReminderNote(const OmbraObject& object, bool scriptsAllowed)
{
    ReminderNote note;
    const char* text = object.GetNotiz();
    int length = object.GetNotizLength();
    if (!text || length < 1 || text[0] != '@' || !scriptsAllowed || !IsLocalObject(object))
        return note;
    // "@@x" gives skip 2 and the script "x"; a lone "@" gives skip 1 and an empty script, and
    // text[1] is not read.
    int skip = length > 1 && text[1] == '@' ? 2 : 1;
    note.kind = skip == 2 ? ReminderNoteKind::ScriptOnly : ReminderNoteKind::Script;
    note.text.reserve(size_t(length) + 100);
    note.text.assign(text + skip, size_t(length - skip));
    note.text += "\nquit\n";
    return note;
}

void ReminderScriptRunner::Run(const std::string& text)
{
    EvalContextFunc context(m_commandLine.c_str(), kScriptStringSlots, ScriptRights::Restricted);
    IOContext io;
    context.ErrorOutputoff(1);
    context.SetInteractive(0);
    context.SetIOContext(&io);
    {
        // Checking the flag and publishing the context share one lock, so a stop either comes
        // first and nothing runs, or finds the context.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_running = &context;
    }
    {
        DBParser parser(&context);
        if (parser.lexstringdo(text.data(), long(text.size())) == 0) {
            parser.yyparse();
            parser.lexendstringdo();
        }
    }
    // Clears the pointer while context still exists, so a later RequestStop cannot reach a
    // destroyed local.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = nullptr;
}

void ReminderScriptRunner::RequestStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    if (m_running)
        m_running->RequestStop();
}

void ReminderScriptRunner::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = false;
}
