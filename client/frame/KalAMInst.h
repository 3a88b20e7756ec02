#pragma once
// KalAMInst: the client's application instance on "qu.ini". Portable; one per process.
//
// It holds the workstation number ([Allgemein] UnserPlatz; -1 for none) and the reminder
// state that the calendar windows and the reminder thread share, and declares the section
// "TidoraOdbc" ("DataSource" default "Tidora", "User" default "sysdba", "PassWord"). The
// password's default is not built into the program: it is whatever the installation wrote
// into "qu.ini", and empty when it wrote nothing. No value of that section is ever written
// into a log or shown; the client itself reads none of them.
//
// The reminder thread itself is started and stopped through a ReminderControl that the
// reminder code installs (ReminderThread); without one, StartReminder does nothing and answers
// -1. The six values of the reminder state are shared by the user-interface thread and the
// reminder thread, hence atomics.
//
// Note scripts: a reminder's note that begins with an at sign runs as a script only when this
// computer allows it: [Allgemein] ReminderScripts=1 in "qu.ini" (any other value, or none,
// keeps them off). ReminderLoop.h says which objects qualify.
#include "AMInst.h"

#include <atomic>
#include <cstdint>

class ReminderControl {
public:
    virtual ~ReminderControl() = default;
    virtual int Start() = 0;   // 0 when the thread runs
    virtual void Stop() = 0;   // returns when the thread has ended
    virtual bool IsRunning() const = 0;
};

class KalAMInst : public AMInst {
public:
    explicit KalAMInst(const char* iniName = "qu.ini");
    // Stops the reminder thread first.
    ~KalAMInst() override;

    int BearbeiterFenster(short number, char** name) override;
    void initvorallgemein() override;
    void initsections() override;

    // Reads [Allgemein] UnserPlatz (-1 when it cannot be read or is negative) and
    // ReminderScripts, then runs the three init hooks while the file is open, and releases it.
    // 0, or -1 when the file exists but cannot be read.
    int ReadAllgemein();
    // Whether note scripts of reminders may run on this computer ([Allgemein] ReminderScripts=1).
    bool GetReminderScripts() const { return m_reminderScripts; }
    void SetReminderScripts(bool allowed) { m_reminderScripts = allowed; }

    void SetReminderControl(ReminderControl* control) { m_reminder = control; }
    ReminderControl* GetReminderControl() const { return m_reminder; }
    // Stops a running thread first; then starts it unless the watched calendar is not chosen
    // (below 1 and not -1: answers 0 and nothing runs): the running flag becomes 1 and the
    // stop request 0 before the thread exists. -1 without a control installed, or when the
    // thread could not be started (the running flag is then 0 again).
    int StartReminder();
    // Returns when the thread has ended (ReminderControl::Stop sets the stop request).
    void StopReminder();
    bool IsReminderRunning() const { return m_reminder && m_reminder->IsRunning(); }
    // Asks the thread to read the day's reminder list again at its next pass.
    void ReloadReminder() { reminderState[ReloadRequest] = 1; }

    // The reminder state: six values, all 0 at construction. The running flag is set by the
    // starter and cleared by the thread as its last act; the stop and reload requests are set
    // by one side and polled by the thread; the other three are read by the thread at each
    // record (the watched calendar once, at its start).
    enum ReminderField { Running = 0, StopRequest = 1, ReloadRequest = 2, WatchedKal = 3, MailFlag = 4, DoneFlag = 5 };
    std::atomic<int32_t> reminderState[6] = {0, 0, 0, 0, 0, 0};

    // The watched calendar: 0 not chosen yet, -1 none, else a calendar id. Changing it
    // restarts a running thread (for the new calendar); a thread that did not run stays off.
    int32_t GetAlarmKal() const { return reminderState[WatchedKal]; }
    void SetAlarmKal(int32_t id);
    // Mail every due reminder too; remind also of completed objects. The setters only store.
    int32_t GetAlarmMail() const { return reminderState[MailFlag]; }
    void SetAlarmMail(int32_t flag);
    int32_t GetAlarmErledigt() const { return reminderState[DoneFlag]; }
    void SetAlarmErledigt(int32_t flag);

    // The process's instance (set by the program entry), or null.
    static KalAMInst* Current();
    static void SetCurrent(KalAMInst* instance);

private:
    ReminderControl* m_reminder = nullptr;
    bool m_reminderScripts = false;
};
