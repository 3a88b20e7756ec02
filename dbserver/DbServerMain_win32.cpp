// TidoraDbServer.exe: the database server as a Windows service or, with /r, as a program with
// a notification-area icon; /c opens its configuration sheet and /t its statistics window.
// The service frame runs the command line; this file is the server's own part of it: one
// cycle starts the framework with the transaction manager, reads the configuration from the
// registry and starts the server, a reload runs it again.
#include "DbConfigSheet_win32.h"
#include "DbRegistryStore_win32.h"
#include "DbServerContext.h"
#include "DbServerResource.h"
#include "DbServiceServer.h"
#include "DbStatsWindow_win32.h"
#include "ServiceFrame.h"

#include <windows.h>

#include <memory>
#include <string>

namespace {

std::string Dependencies(int, bool)
{
    return std::string("Tcpip", 6) + '\0';   // one name, then the empty one
}

ServiceFrameConfig MakeConfig()
{
    ServiceFrameConfig c;
    c.serviceName = "Tidora Database Server";
    c.serviceNameFormat = "Tidora Database Server %d";
    c.olderName = "Tidora Datenbank Server";
    c.olderNameFormat = "Tidora Datenbank Server %d";
    c.olderNameFirst = true;
    c.olderNameFirstOnReload = true;
    c.windowClass = "TidoraDbServerMain";
    c.eventSource = "TidoraDbServer";
    c.style = ServiceCommand::Style::DbServer;
    c.dependencies = &Dependencies;
    c.pauseServiceMs = 1000;
    c.pauseProgramMs = 100;
    c.strings = {IDS_USAGE,   IDS_USAGE_CAPTION, IDS_ERROR_CAPTION, IDS_OK_CAPTION, IDS_OPEN_MANAGER,
                 IDS_INSTALL, IDS_CREATE_KEY,    IDS_SET_KEY,       IDS_INSTALLED,  IDS_OPEN_SERVICE,
                 IDS_STOP,    IDS_STOP_SENT,     IDS_START,         IDS_STARTED,    IDS_REMOVE,
                 IDS_REMOVED, IDS_DISPATCHER,    IDS_TRAY_TIP};
    c.menu = {
        {IDM_CONFIGURATION, IDS_MENU_CONFIGURATION}, {IDM_STATISTICS, IDS_MENU_STATISTICS}, {IDM_END, IDS_MENU_END}};
    c.trayMouseMessage = WM_RBUTTONDOWN;
    return c;
}

class DbServerProgram : public ServiceProgram {
public:
    void CycleStart(bool) override
    {
        int instance = ServiceFrame::GetInstanceNumber();
        m_context = std::make_unique<DbServerContext>(instance);
        int rc = m_context->StartFramework(true);
        DbRegistryStore store(instance);
        m_context->LoadConfiguration(&store);
        // Without its database the server would answer every client with errors; the cycle
        // ends instead (the failure is in the log and the event log).
        m_running = rc == 0;
        if (m_running)
            m_context->StartServer();
    }

    int CycleTick() override { return m_running ? 1 : 0; }

    void CycleEnd() override
    {
        m_context.reset();
        m_running = false;
    }

    bool WantsTrayIcon() override { return m_context && m_context->config.trayIcon != 0; }

    void MenuCommand(int id) override
    {
        if (id == IDM_CONFIGURATION && m_context) {
            m_context->applied = 0;
            DbConfigSheet::Show(*m_context, ServiceFrame::GetModuleInstance(), nullptr);
            if (m_context->applied) {
                DbRegistryStore store(ServiceFrame::GetInstanceNumber());
                m_context->SaveConfiguration(store);
                ServiceFrame::NotifyReload();
            }
            ServiceFrame::RequestReload();
        } else if (id == IDM_STATISTICS && m_context) {
            std::string line =
                ServiceText::FirstWord(GetCommandLineA()) + " /t 127.0.0.1 " + std::to_string(m_context->config.port);
            WinExec(line.c_str(), SW_SHOWNORMAL);
        }
    }

    int Configure() override
    {
        int instance = ServiceFrame::GetInstanceNumber();
        DbServerContext context(instance);
        context.StartFramework(false);
        DbRegistryStore store(instance);
        context.LoadConfiguration(&store);
        DbConfigSheet::Show(context, ServiceFrame::GetModuleInstance(), nullptr);
        int result = 0;
        if (context.applied) {
            if (!context.SaveConfiguration(store))
                result = 1;   // not stored: not reported as success
            ServiceFrame::NotifyReload();
        }
        context.TearDown();
        return result;
    }

    int OtherSwitch(const ServiceCommand& command) override
    {
        if (command.letter != 't')
            return 1;
        std::string address;
        int port = 1970;
        ServiceText::StatisticsTarget(command.rest, address, port);
        DbStatsWindow window(address, port);
        return window.Run(ServiceFrame::GetModuleInstance());
    }

private:
    std::unique_ptr<DbServerContext> m_context;
    bool m_running = false;
};

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    static const ServiceFrameConfig config = MakeConfig();
    static DbServerProgram program;
    std::string line = ServiceText::AfterFirstWord(GetCommandLineA());
    return ServiceFrame::Run(config, program, instance, line.c_str());
}
