// The client's reminder thread (ReminderThread.h).
#include "ReminderThread.h"

#include "DataBase.h"
#include "ThreadManager.h"

#include <chrono>
#include <thread>

namespace {
// Runs the reminder loop on its own thread and ends it through the flags in
// KalAMInst::reminderState. Start begins ThreadProc, Body works between setting and clearing
// Running, and Stop polls that flag. Once it is clear, Stop returns and the object may be
// destroyed.
constexpr int kCalendarFileSet = 30;
}

ReminderThread::ReminderThread(KalAMInst& instance, ReminderHost& host, std::string commandLine, int stopStepMs)
    : m_instance(instance), m_host(host), m_scripts(std::move(commandLine)), m_stopStepMs(stopStepMs)
{
}

ReminderThread::~ReminderThread()
{
    // The thread uses this object's members, so it must have ended before they go.
    Stop();
    if (m_instance.GetReminderControl() == this)
        m_instance.SetReminderControl(nullptr);
}

int ReminderThread::Start()
{
    // An earlier Stop leaves the runner refusing scripts; without the reset a restarted thread
    // would run none.
    m_scripts.Reset();
    ThreadCommunication* communication = ThreadManager::BeginThread(&ThreadProc, this);
    if (!communication)
        return -1;
    ThreadManager::ReleaseCommunication(communication);
    return 0;
}

void ReminderThread::Stop()
{
    auto& state = m_instance.reminderState;
    while (state[KalAMInst::Running]) {
        state[KalAMInst::StopRequest] = 1;
        m_scripts.RequestStop();
        m_host.PumpCaller();
        // The thread may have ended during the pumping; this saves one sleep step.
        if (!state[KalAMInst::Running])
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_stopStepMs));
    }
}

bool ReminderThread::IsRunning() const
{
    return m_instance.reminderState[KalAMInst::Running] != 0;
}

void ReminderThread::ThreadProc(void* self)
{
    static_cast<ReminderThread*>(self)->Body();
    // Nothing of the object may be touched from here on: the running flag is clear.
    ThreadManager::EndThread();
}

void ReminderThread::Body()
{
    m_instance.reminderState[KalAMInst::Running] = 1;
    ThreadManager::ReleaseCommunication(ThreadManager::GetParentThread());
    DataBase::ThreadStart();
    {
        // The inner block destroys loop, actions and engine, in that order, before ThreadEnd
        // unregisters the thread.
        OmbraKalender engine(kCalendarFileSet);
        std::unique_ptr<ReminderActions> actions = m_host.MakeActions(m_scripts);
        if (actions) {
            ReminderLoop loop(m_instance, engine, *m_clock, *actions);
            loop.Run();
        }
    }
    DataBase::ThreadEnd();
    m_instance.reminderState[KalAMInst::Running] = 0;
}
