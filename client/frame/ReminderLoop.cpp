// The body of the reminder thread (ReminderLoop.h).
#include "ReminderLoop.h"

#include "KalReminderRules.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"
#include "ReminderNoteScript.h"

namespace {

constexpr int32_t kNoCalendar = -1;
constexpr int kPassesPerReload = 3;

// The engine's table lock for reading, released for what must not run under it.
class TableLock {
public:
    explicit TableLock(OmbraKalender& engine) : m_engine(engine) { Take(); }
    ~TableLock() { Release(); }
    void Take()
    {
        // LockTables answers 0 on success. After a failure m_held stays false, so Release does not
        // undo a lock that was not obtained; calling Take or Release twice in a row has no further
        // effect.
        if (!m_held)
            m_held = m_engine.LockTables(1) == 0;
    }
    void Release()
    {
        if (m_held)
            m_engine.UnLockTables();
        m_held = false;
    }

private:
    OmbraKalender& m_engine;
    bool m_held = false;
};

// The object's completion mark; a recurring object's of the occurrence the reminder belongs to.
bool IsCompleted(OmbraObject& object, int32_t kind, XDatum occurrence)
{
    // The occurrence has to be set before the completion mark is read below. This changes just the
    // object in memory, which Handle loaded for this one reminder.
    if (OmbraWiederkehrend* w = object.GetWiederkehrend(); w && occurrence.IsValid())
        w->SetDatumW(occurrence, 0);
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: return static_cast<const OmbraTermin&>(object).GetErledigt() != 0;
    case KalObjectEreignis:
    case KalObjectEreignisW: return static_cast<const OmbraEreignis&>(object).GetErledigt() != 0;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return static_cast<const OmbraAufgabe&>(object).GetErledigt() != 0;
    default: return false;
    }
}

// A fresh copy of the stored reminder, with the date at which it fell due.
std::unique_ptr<OmbraErinnerung> FreshCopy(OmbraKalender& engine, const OmbraErinnerung& due)
{
    auto record = std::make_unique<OmbraErinnerung>();
    // A reminder without an id of its own is looked up by its object's id.
    if (record->Load(engine.GetFileSet(), due.GetId() ? due.GetId() : due.GetObjectId()) != 0) {
        // Not stored on its own (a reminder the engine worked out from the object): the entry
        // itself is the record.
        record->CopyFrom(due);
    }
    // The due date replaces the stored one in both cases, so dialog and mail refer to the
    // occurrence that fell due.
    record->SetDatum(due.GetDatum());
    return record;
}

}   // namespace

void LocalReminderClock::Now(XDatum& date, XTime& time)
{
    date.SetLocal();
    time.SetCurrent();
}

ReminderLoop::ReminderLoop(KalAMInst& state, OmbraKalender& engine, ReminderClock& clock, ReminderActions& actions)
    : m_state(state), m_engine(engine), m_clock(clock), m_actions(actions)
{
}

std::string ReminderLoop::LastRunName(int32_t kalId)
{
    return "LastRun" + std::to_string(kalId);
}

// When a stop request interrupts a walk, Pass still answers true. Wait then returns early, the
// next Pass answers false, and End stores the window start that was not moved.
void ReminderLoop::Run()
{
    Begin();
    while (Pass()) {
        m_actions.Wait(m_state.reminderState[KalAMInst::StopRequest]);
        AfterWait();
    }
    End();
}

void ReminderLoop::Begin()
{
    m_watched = m_state.GetAlarmKal();
    m_passCount = 0;
    m_clock.Now(m_startDate, m_startTime);
    if (m_watched != kNoCalendar) {
        XDatum storedDate;
        XTime storedTime;
        if (ParseLastRun(m_engine.GetSetting(LastRunName(m_watched).c_str()).GetS(), storedDate, storedTime))
            WindowStartFromLastRun(m_startDate, m_startTime, storedDate, storedTime);
    }
    // The list is read right below, so an older request would just cause a second reading in the
    // first pass.
    m_state.reminderState[KalAMInst::ReloadRequest] = 0;
    ReadList();
}

void ReminderLoop::ReadList()
{
    // Clearing first means that without a watched calendar the walks find nothing to do; a failed
    // read ends with an empty list too.
    m_list.clear();
    if (m_watched == kNoCalendar)
        return;
    TableLock lock(m_engine);
    if (m_engine.GetErinnerungByDay(m_startDate, m_list) != 0)
        m_list.clear();
    ++m_listReads;
}

bool ReminderLoop::Pass()
{
    auto& state = m_state.reminderState;
    if (state[KalAMInst::StopRequest])
        return false;
    // The exchange takes and clears the request in one step, so a request that arrives during the
    // reading is kept for the next pass.
    if (state[KalAMInst::ReloadRequest].exchange(0))
        ReadList();
    XDatum nowDate;
    XTime nowTime;
    m_clock.Now(nowDate, nowTime);
    if (!Walk(nowDate, nowTime))
        return true;
    // With a window start of 3 March 23:50 and now at 4 March 00:05, the walk above covers the
    // rest of 3 March. This loop then moves the start to 4 March 00:00, reads that day's list and
    // walks it up to 00:05. After several days' absence each day gets its own list and walk.
    while (m_startDate < nowDate) {
        m_startDate += 1;
        m_startTime = XTime(0, 0);
        ReadList();
        if (!Walk(nowDate, nowTime))
            return true;
    }
    // Reached after complete walks alone, so an interrupted one does not skip the reminders it had
    // left. If the clock was set back, the window start moves back with it.
    m_startDate = nowDate;
    m_startTime = nowTime;
    return true;
}

bool ReminderLoop::Walk(XDatum nowDate, XTime nowTime)
{
    // Handle receives a reference into m_list, so nothing called from the walk may read the list
    // anew. A reload is therefore requested through the flag and done at the start of a pass.
    for (const KalReminderEntry& entry : m_list) {
        // Tested before each reminder, since handling one can take long when a script runs or a
        // mail waits for its logon.
        if (m_state.reminderState[KalAMInst::StopRequest])
            return false;
        if (!entry.reminder.IsDue(m_startDate, m_startTime, nowDate, nowTime))
            continue;
        if (!entry.kals.IsIdIn(m_watched))
            continue;
        Handle(entry);
    }
    return true;
}

void ReminderLoop::Handle(const KalReminderEntry& entry)
{
    // The destructor releases the lock on the early returns below. Copies from the store are made
    // while it is held, before each Release.
    TableLock lock(m_engine);
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = m_engine.GetObjectById(entry.reminder.GetObjectId(), &kind);
    if (!object)
        return;
    if (!m_state.GetAlarmErledigt() && IsCompleted(*object, kind, entry.occurrence))
        return;

    ReminderNote note = ReadReminderNote(*object, m_state.GetReminderScripts());
    if (note.kind != ReminderNoteKind::Plain) {
        lock.Release();
        m_actions.RunScript(note.text);
        lock.Take();
    }
    // Script-only notes and reminders without a dialog skip just this step; the mail below does
    // not depend on either.
    if (note.kind != ReminderNoteKind::ScriptOnly && !entry.reminder.GetDontShowDialog()) {
        std::unique_ptr<OmbraErinnerung> record = FreshCopy(m_engine, entry.reminder);
        lock.Release();
        m_actions.ShowDialog(std::move(record));
        lock.Take();
    }
    if (m_state.GetAlarmMail()) {
        // The first copy now belongs to the dialog, which may change or free it, so the mail needs
        // its own.
        std::unique_ptr<OmbraErinnerung> copy = FreshCopy(m_engine, entry.reminder);
        OmbraBenIdList kals;
        kals.AddId(m_watched);
        // Not under the lock: the mailer may wait for its logon dialog, and a reading
        // transaction held that long keeps every other program's commits waiting.
        lock.Release();
        // Here 0 means failure, unlike the engine's calls, where 0 is success.
        if (m_actions.SendMail(m_engine, *copy, kals) == 0)
            m_actions.ShowMailFailed();
    }
}

void ReminderLoop::AfterWait()
{
    // The waits after passes 1 and 2 just count; the one after pass 3 sets the request, so pass 4
    // reads the list again, then pass 7.
    if (++m_passCount >= kPassesPerReload) {
        m_passCount = 0;
        m_state.reminderState[KalAMInst::ReloadRequest] = 1;
    }
}

void ReminderLoop::End()
{
    // The stored moment is the end of the last complete window, where Begin resumes at the next
    // start.
    if (m_watched != kNoCalendar)
        m_engine.SetSetting(LastRunName(m_watched).c_str(), FormatLastRun(m_startDate, m_startTime).c_str());
    m_list.clear();
}
