#pragma once
// ReminderThread: the client's reminder thread, the ReminderControl that KalAMInst starts and
// stops. Portable; what is platform-bound (the dialogs, the mail, the message pumping) comes
// from a ReminderHost.
//
// Start: the thread is begun through ThreadManager (the instance has set the running flag and
// cleared the stop request before). The thread releases its communication record, registers
// with the database (DataBase::ThreadStart), builds its own calendar engine on file set 30
// (without a login) and the host's actions, runs ReminderLoop, destroys the actions (which
// closes the dialogs it still has open, so each frees its record), unregisters
// (DataBase::ThreadEnd) and clears the running flag as its last act.
//
// Stop: while the running flag is set, it sets the stop request, asks a running note script to
// stop (so a stop never waits for a script), lets the host serve the calling thread's messages
// (a reminder thread that waits on a window of the calling thread can go on) and sleeps one
// step; it returns when the thread has ended.
#include "KalAMInst.h"
#include "ReminderLoop.h"
#include "ReminderNoteScript.h"

#include <memory>
#include <string>

class ReminderHost {
public:
    virtual ~ReminderHost() = default;
    // The actions of one run, made on the reminder thread and destroyed there at its end.
    virtual std::unique_ptr<ReminderActions> MakeActions(ReminderScriptRunner& scripts) = 0;
    // Serves the messages waiting for the thread that stops the reminder thread.
    virtual void PumpCaller() {}
};

class ReminderThread : public ReminderControl {
public:
    ReminderThread(KalAMInst& instance, ReminderHost& host, std::string commandLine, int stopStepMs = 100);
    ~ReminderThread() override;

    int Start() override;
    void Stop() override;
    bool IsRunning() const override;

    // The clock of the next runs (tests); the local clock by default. Not while running.
    void SetClock(ReminderClock* clock) { m_clock = clock ? clock : &m_localClock; }

private:
    static void ThreadProc(void* self);
    void Body();

    KalAMInst& m_instance;
    ReminderHost& m_host;
    ReminderScriptRunner m_scripts;
    LocalReminderClock m_localClock;
    ReminderClock* m_clock = &m_localClock;
    int m_stopStepMs;
};
