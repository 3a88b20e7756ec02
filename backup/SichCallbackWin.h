#pragma once
// SichCallbackWin: the backup tool's progress dialog (dialog resource 101, "Datensicherung":
// list box 1000, OK, Abbrechen) and its questions, file dialogs and message boxes. The dialog
// is modeless and has no owner; it is shown at once with OK disabled, and the object is kept
// with it as the window property "QuSichCallbackDlg". The program has one thread: messages are
// handled only while the object pumps (at every list line, question and abort check), so
// Abbrechen takes effect at the next such moment. Win32 only.
#include "SichCallback.h"
#include "SichHost.h"

#include <windows.h>

#include <string>

class SichCallbackWin : public SichCallback, public SichHost {
public:
    static constexpr int DialogId = 101;
    static constexpr int ListId = 1000;
    static const char* const PropertyName;

    explicit SichCallbackWin(HINSTANCE instance);
    ~SichCallbackWin() override;

    HWND GetDialog() const { return m_dialog; }

    int AskArchiveName(bool save, std::string& name) override;
    void ShowFinalMessage(const std::string& text, const std::string& caption) override;

    static INT_PTR CALLBACK SichCallbackDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Takes and dispatches every message waiting for the calling thread.
    static void PumpThreadMessages();

protected:
    void ListLine(const std::string& text) override;
    Answer Ask(QuestionKind kind, const std::string& text, const std::string& caption) override;
    void PumpMessages() override;
    void WaitForOk(bool noWait) override;

private:
    HINSTANCE m_instance;
    HWND m_dialog = nullptr;
    int m_widest = 0;
};
