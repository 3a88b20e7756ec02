#pragma once
// SyncWindowUi: the desktop client's answers to a synchronisation run: the progress window
// (SysWait with a progress bar and Cancel, centred over the main window, which it disables),
// the login dialog 137 and the conflict dialog 196 (SyncDialogs.rc), modal and owned by the
// main window. Win32 only.
#include <windows.h>

#include <memory>

#include "SyncUserInterface.h"

class SysWait;

class SyncWindowUi : public SyncUserInterface {
public:
    static constexpr int LoginDialog = 137;
    static constexpr int ConflictDialog = 196;

    SyncWindowUi(HINSTANCE instance, HWND mainWindow);
    ~SyncWindowUi() override;

    void ProgressStart(const String& title, const char* message) override;
    void ProgressMessage(const char* message) override;
    void ProgressWorkload(long workload) override;
    void ProgressUpdate(long position) override;
    int ShallAbort() override;
    void ProgressEnd() override;
    int AskLogin(const char* prompt, String& name, String& password) override;
    int AskConflict(int kind, const OmbraObject* local, const OmbraObject* remote, int& lastChoice,
                    int& forAll) override;

    SysWait* GetWait() const { return m_wait.get(); }

    INT_PTR LoginProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ConflictProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HINSTANCE m_instance;
    HWND m_main;
    std::unique_ptr<SysWait> m_wait;
    // The question shown at the moment.
    const char* m_prompt = "";
    String* m_name = nullptr;
    String* m_password = nullptr;
    int m_kind = 0;
    const OmbraObject* m_local = nullptr;
    const OmbraObject* m_remote = nullptr;
    int m_choice = 0;
    int m_forAll = 0;
};
