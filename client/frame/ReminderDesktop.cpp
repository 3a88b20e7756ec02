// The reminder thread's Windows side (ReminderDesktop.h).
#include "ReminderDesktop.h"

#include "ApplicationManager.h"
#include "ClientTexts.h"
#include "MapiMailer.h"
#include "ReminderDialog.h"
#include "ResString.h"

#include <vector>

namespace {

// Carries out the loop's actions with windows of the calling thread. The object has to be made,
// used and destroyed on one thread, because its dialogs receive their messages there and can be
// destroyed nowhere else.
class DesktopActions : public ReminderActions {
public:
    DesktopActions(HINSTANCE instance, ReminderScriptRunner& scripts, int waitSteps, int stepMs)
        : m_instance(instance), m_scripts(scripts), m_waitSteps(waitSteps), m_stepMs(stepMs)
    {
    }

    ~DesktopActions() override
    {
        // A stored handle may belong to a dialog closed since then, and Windows can reuse its
        // value for another window. The property test and the thread test together keep
        // DestroyWindow away from such a window.
        for (HWND dialog : m_dialogs)
            if (IsReminderDialog(dialog) && GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId())
                DestroyWindow(dialog);
    }

    void RunScript(const std::string& text) override { m_scripts.Run(text); }

    void ShowDialog(std::unique_ptr<OmbraErinnerung> record) override
    {
        ForgetClosedDialogs();
        HWND dialog = CreateReminderDialog(m_instance, ApplicationManager::mainwin, std::move(record));
        if (dialog)
            m_dialogs.push_back(dialog);
    }

    int SendMail(OmbraKalender& engine, const OmbraErinnerung& record, const OmbraBenIdList& kals) override
    {
        MapiMailer mailer(ApplicationManager::mainwin, &engine, 0);
        return mailer.SendErinnerung(&record, kals);
    }

    void ShowMailFailed() override
    {
        const std::string text = LoadResString(m_instance, IDS_REMINDER_MAIL_FAILED);
        MessageBoxA(ApplicationManager::mainwin, text.c_str(),
                    LoadResString(m_instance, IDS_REMINDER_MAIL_CAPTION).c_str(), MB_OK | MB_ICONSTOP);
    }

    void Wait(const std::atomic<int32_t>& stopRequest) override
    {
        // With 600 steps of 100 ms this lasts about 60 seconds, plus the time spent on messages.
        for (int i = 0; i < m_waitSteps && !stopRequest; ++i) {
            ApplicationManager::PumpWaitingMessages();
            // Serving a message can take long, so the request is tested again before another
            // sleep.
            if (stopRequest)
                break;
            Sleep(DWORD(m_stepMs));
        }
        // The user may have closed dialogs while messages were served; dropping their handles here
        // keeps the list from growing.
        ForgetClosedDialogs();
    }

private:
    void ForgetClosedDialogs()
    {
        std::vector<HWND> open;
        for (HWND dialog : m_dialogs)
            if (IsReminderDialog(dialog))
                open.push_back(dialog);
        m_dialogs.swap(open);
    }

    HINSTANCE m_instance;
    // Held by reference, so the runner must outlive the actions.
    ReminderScriptRunner& m_scripts;
    int m_waitSteps;
    int m_stepMs;
    std::vector<HWND> m_dialogs;
};

}   // namespace

std::unique_ptr<ReminderActions> ReminderDesktop::MakeActions(ReminderScriptRunner& scripts)
{
    return std::make_unique<DesktopActions>(m_instance, scripts, m_waitSteps, m_stepMs);
}

void ReminderDesktop::PumpCaller()
{
    ApplicationManager::PumpWaitingMessages();
}
