/*
 * Reads the client's settings from the ini file and steers the reminder thread through the
 * installed ReminderControl. The setters store into the atomic array shared with that thread.
 * StartReminder and SetAlarmKal stop a running thread before they change the state it starts from,
 * so two threads never run side by side through them.
 */
#include "KalAMInst.h"

#include "FileManager.h"
#include "inisectinfo.h"

#include <atomic>

namespace {
std::atomic<KalAMInst*> g_instance{nullptr};
}

KalAMInst::KalAMInst(const char* iniName) : AMInst(iniName) {}

KalAMInst::~KalAMInst()
{
    StopReminder();
    // The exchange clears the global pointer only while it still names this object; an instance
    // set later stays. It needs a local copy because a failed exchange writes the current pointer
    // into it.
    KalAMInst* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

int KalAMInst::BearbeiterFenster(short, char** name)
{
    if (name)
        *name = nullptr;
    return 0;
}

void KalAMInst::initvorallgemein() {}

void KalAMInst::initsections()
{
    AMInst::initsections();
    auto* section = new inisectinfo("TidoraOdbc");
    section->Add(new quiniString("DataSource", "Tidora"));
    section->Add(new quiniString("User", "sysdba"));
    section->Add(new quiniString("PassWord", ""));
    // Kept by the instance from here on (keep = 1).
    inputinhalt(0, 1, 1, section, nullptr);
}

int KalAMInst::ReadAllgemein()
{
    if (accessfile(1) != 0)
        return -1;
    setstrategy(0, 0, 0, 0, 0);
    long number = -1;
    long scripts = 0;
    if (gosection("Allgemein") != 0) {
        number = -1;
    } else {
        if (getentrylong("UnserPlatz", number) < 0)
            number = -1;
        if (getentrylong("ReminderScripts", scripts) < 0)
            scripts = 0;
    }
    SetPlatz(number);
    m_reminderScripts = scripts == 1;
    initvorallgemein();
    initnachallgemein();
    initsections();
    freefile();
    return 0;
}

namespace {
// The reminder calls run with the framework's message pumping off, and restore it after.
class NoPumping {
public:
    NoPumping() : m_before(FileManager::SwitchMessageLoop(0)) {}
    ~NoPumping() { FileManager::SwitchMessageLoop(m_before); }

private:
    int m_before;
};
}   // namespace

int KalAMInst::StartReminder()
{
    if (!m_reminder)
        return -1;
    // When SetAlarmKal calls this, its own guard is already active: the inner guard puts back the
    // switched-off state and the outer one the caller's.
    NoPumping off;
    StopReminder();
    int32_t watched = GetAlarmKal();
    if (watched < 1 && watched != -1)
        return 0;
    // Both flags are set before Start because the new thread may act on them at once. Set
    // afterwards, the 1 could overwrite the 0 of a thread that has already ended, and the 0 could
    // wipe out a fresh stop request.
    reminderState[Running] = 1;
    reminderState[StopRequest] = 0;
    if (m_reminder->Start() != 0) {
        reminderState[Running] = 0;
        return -1;
    }
    return 0;
}

void KalAMInst::SetAlarmKal(int32_t id)
{
    if (id == GetAlarmKal())
        return;
    NoPumping off;
    // Has to be read before StopReminder, after which the answer would be false.
    bool wasRunning = IsReminderRunning();
    StopReminder();
    reminderState[WatchedKal] = id;
    if (wasRunning)
        StartReminder();
}

void KalAMInst::SetAlarmMail(int32_t flag)
{
    NoPumping off;
    reminderState[MailFlag] = flag;
}

void KalAMInst::SetAlarmErledigt(int32_t flag)
{
    NoPumping off;
    reminderState[DoneFlag] = flag;
}

void KalAMInst::StopReminder()
{
    if (m_reminder && m_reminder->IsRunning())
        m_reminder->Stop();
}

KalAMInst* KalAMInst::Current()
{
    return g_instance.load();
}
void KalAMInst::SetCurrent(KalAMInst* instance)
{
    g_instance.store(instance);
}
