/*
 * Shows the maintenance library's dialogs, protocol window, wait boxes and messages through the
 * framework's Windows classes. Dialogs and messages are built and shown within one call. The
 * protocol window lives in m_protocol from ProtocolOpen to ProtocolClose, and the calls between do
 * nothing without it.
 */
#include "MendUi.h"

#include "AppDyna.h"
#include "ApplicationManager.h"
#include "SysWait.h"

#include <windows.h>

namespace {

// Handles the messages already queued and returns without waiting, so that a window can be painted
// while the caller's work goes on. A message the application manager takes is not dispatched a
// second time.
void PumpWaiting()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

class WaitBox : public MendWaitBox {
public:
    // A workload of 500 passes 1 and 500 to the wait box; zero or a negative one passes 0 twice.
    WaitBox(const std::string& caption, const std::string& message, long workload)
        : m_wait(caption.c_str(), message.c_str(), workload > 0 ? 1 : 0, int(workload > 0 ? workload : 0))
    {
        PumpWaiting();
    }
    void Update(long position) override { m_wait.Update(position); }

private:
    SysWait m_wait;
};

// The dialogs as the framework's dynamic dialogs (AppDyna), the protocol window as one that
// stays open while the lines are written, the message box of the application manager.
class DynaUi : public MendUi {
public:
    int Dialog(const DynaDialog& d) override
    {
        AppDyna dialog(d.title.c_str(), d.column, d.row, d.width, d.height);
        for (const DynaDialog::Line& line : d.lines)
            dialog.AddText(line.column, line.row, line.text.c_str());
        for (const DynaDialog::Button& b : d.buttons)
            dialog.AddButton(DynaItem(b.id, b.text.c_str()), b.column, b.row);
        return dialog.Run();
    }

    void ProtocolOpen(const std::string& title) override
    {
        m_protocol = std::make_unique<AppDyna>(title.c_str(), 1, 1, 75, 20);
        // The lines stand at rows 1 to 16 but are addressed by SetText from 0 in the order they
        // were added, so row 0 of ProtocolLine is the line at row 1.
        for (int row = 0; row < 16; ++row)
            m_protocol->AddText(1, row + 1, "", 73);
        m_protocol->AddButton(DynaItem(5002, " OK "), 35, 18);
        // Open returns while the window stays up, unlike Run in Dialog; the button is waited for
        // in ProtocolWaitOk.
        m_protocol->Open();
        PumpWaiting();
    }
    void ProtocolLine(int row, const std::string& text) override
    {
        if (!m_protocol)
            return;
        m_protocol->SetText(row, text.c_str());
        PumpWaiting();
    }
    void ProtocolWaitOk() override
    {
        if (m_protocol)
            m_protocol->Wait();
    }
    void ProtocolClear() override
    {
        if (!m_protocol)
            return;
        for (int row = 0; row < 16; ++row)
            m_protocol->SetText(row, "");
    }
    void ProtocolClose() override
    {
        if (m_protocol)
            m_protocol->Close();
        m_protocol.reset();
    }

    std::unique_ptr<MendWaitBox> Wait(const std::string& caption, const std::string& message, long workload) override
    {
        return std::make_unique<WaitBox>(caption, message, workload);
    }
    void Message(const std::string& title, const std::string& text1, const std::string& text2, int icon) override
    {
        ApplicationManager::SysMeldungIcon(title.c_str(), text1.c_str(), text2.c_str(), icon);
    }

private:
    std::unique_ptr<AppDyna> m_protocol;
};

}   // namespace

namespace MendUiHolder {
MendUi& Platform()
{
    static DynaUi ui;
    return ui;
}
}   // namespace MendUiHolder
