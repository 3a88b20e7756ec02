#pragma once
// ReminderDesktop: the reminder thread's Windows side, the ReminderHost of the client. Win32.
//
// Its actions, made on the reminder thread:
//   - script: the restricted runner of ReminderNoteScript.h;
//   - dialog: a modeless reminder dialog (ReminderDialog.h) owned by the framework's main
//     window; the dialogs still open when the run ends are destroyed then, so each frees its
//     record;
//   - mail: a MapiMailer with the main window and the thread's engine, SendErinnerung;
//   - message: string 669 "Couldn't send reminder mail!", caption 670 "Note", stop icon, owned
//     by the main window;
//   - wait: waitSteps times, every message waiting for the thread is taken (the framework's
//     translation first, else TranslateMessage and DispatchMessage), then a sleep of stepMs;
//     a stop request ends it early. Tidora.exe waits 600 x 100 ms; a test may wait less.
// PumpCaller serves the stopping thread's waiting messages the same way
// (ApplicationManager::PumpWaitingMessages).
#include "ReminderThread.h"

#include <windows.h>

class ReminderDesktop : public ReminderHost {
public:
    explicit ReminderDesktop(HINSTANCE instance, int waitSteps = 600, int stepMs = 100)
        : m_instance(instance), m_waitSteps(waitSteps), m_stepMs(stepMs)
    {
    }

    std::unique_ptr<ReminderActions> MakeActions(ReminderScriptRunner& scripts) override;
    void PumpCaller() override;

private:
    HINSTANCE m_instance;
    int m_waitSteps;
    int m_stepMs;
};
