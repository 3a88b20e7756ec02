#pragma once
// SysWait: the wait window shown during a long operation: a caption, a message line, an
// optional progress bar and an optional Cancel button. While it is shown its owner (the
// program's main window on the same thread) is disabled, and Update and ShallAbort pump the
// thread's waiting messages, so the windows stay painted and Cancel can be pressed. Win32 only.
//
// Arguments after the two texts, in order: progress bar (1 shows it), workload (the progress
// bar's end), Cancel button (1 shows it), placement (1 centred over the owner, anything else
// centred on the screen), disable the owner (1).
#include "AppWindowObject.h"

#include <string>

class SysWait : public AppWindowObject {
public:
    SysWait(const char* caption, const char* message, int progressBar = 0, int workload = 0, int cancelButton = 0,
            int placement = 0, int disableOwner = 1);
    ~SysWait() override;

    void SetNewMessage(const char* message);
    void SetNewWorkload(long workload);
    // Moves the progress bar to position (0 .. workload) and pumps waiting messages.
    void Update(long position);
    // 1 once the user pressed Cancel; pumps waiting messages.
    int ShallAbort();

    long GetWorkload() const { return m_workload; }
    long GetPosition() const { return m_position; }
    HWND GetMessageWindow() const { return m_text; }
    HWND GetCancelButton() const { return m_cancel; }

protected:
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Pump();
    HWND m_owner = nullptr;
    bool m_ownerDisabled = false;
    HWND m_text = nullptr;
    HWND m_progress = nullptr;
    HWND m_cancel = nullptr;
    long m_workload = 0;
    long m_position = 0;
    int m_abort = 0;
    HCURSOR m_oldCursor = nullptr;
};
