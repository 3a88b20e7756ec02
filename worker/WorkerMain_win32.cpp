// TidoraWorker.exe: the worker as a Windows service or, with /r, as a program with a hidden
// main window and an optional notification-area icon; /c opens its settings sheet. The service
// frame runs the command line; this file is the worker's part of it: one cycle makes a
// WorkerContext (framework, settings, start), ticks it and shuts it down; a reload runs the
// cycle again with the settings now stored.
#include "AddDispatcher.h"
#include "BrowserActions.h"
#include "EditActions.h"
#include "ServiceFrame.h"
#include "SysSslSocket.h"
#include "WorkerContext.h"
#include "WorkerResource.h"
#include "WorkerService.h"
#include "WebGenerators.h"
#include "WorkerSettingsSheet_win32.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

ServiceFrameConfig MakeConfig()
{
    ServiceFrameConfig c;
    c.serviceName = WorkerService::Name;
    c.serviceNameFormat = WorkerService::NameFormat;
    c.olderName = WorkerService::OlderName;
    c.olderNameFormat = nullptr;       // never with an instance number
    c.olderNameFirst = false;          // the commands: the name in use first
    c.olderNameFirstOnReload = true;   // the reload after the sheet: the older name first
    c.windowClass = WorkerService::WindowClass;
    c.eventSource = WorkerService::EventSource;
    c.style = ServiceCommand::Style::Worker;
    c.dependencies = &WorkerService::Dependencies;
    c.pauseServiceMs = 1000;
    c.pauseProgramMs = 100;
    c.strings = {IDS_USAGE,   IDS_USAGE_CAPTION, IDS_ERROR_CAPTION, IDS_OK_CAPTION, IDS_OPEN_MANAGER,
                 IDS_INSTALL, IDS_CREATE_KEY,    IDS_SET_KEY,       IDS_INSTALLED,  IDS_OPEN_SERVICE,
                 IDS_STOP,    IDS_STOP_SENT,     IDS_START,         IDS_STARTED,    IDS_REMOVE,
                 IDS_REMOVED, IDS_DISPATCHER,    IDS_TRAY_TIP};
    c.menu = {{IDM_SETTINGS, IDS_MENU_SETTINGS}, {IDM_END, IDS_MENU_END}};
    c.trayMouseMessage = WM_RBUTTONUP;
    return c;
}

class WorkerProgram : public ServiceProgram {
public:
    void CycleStart(bool serviceMode) override
    {
        m_context = std::make_unique<WorkerContext>(serviceMode ? 1 : 0, ServiceFrame::GetInstanceNumber());
        m_context->SetMessagePump(&ServiceFrame::PumpMessages);
        m_context->InitFramework();
        m_context->ReadSettings();
        if (m_context->startupError == 0)
            m_context->Start();
    }

    int StartupError() override { return m_context ? m_context->startupError : 0; }

    int CycleTick() override { return m_context ? m_context->Tick() : 0; }

    void CycleEnd() override
    {
        if (m_context)
            m_context->Shutdown();
        m_context.reset();
    }

    bool WantsTrayIcon() override { return m_context && m_context->settings.trayIcon; }

    // The tray menu's Settings: the sheet on the running context (modal, inside the tick's
    // message pump), then a reload whether it was confirmed or not.
    void MenuCommand(int id) override
    {
        if (id == IDM_SETTINGS && m_context) {
            WorkerSettingsSheet::Show(*m_context, HINSTANCE(ServiceFrame::GetModuleInstance()));
            ServiceFrame::RequestReload();
        }
    }

    int Configure() override
    {
        WorkerContext context(0, ServiceFrame::GetInstanceNumber());
        HINSTANCE module = HINSTANCE(ServiceFrame::GetModuleInstance());
        if (context.InitFramework() != 0) {
            char text[512] = {}, caption[64] = {};
            LoadStringA(module, IDS_NO_DATABASE, text, sizeof text);
            LoadStringA(module, IDS_ERROR_CAPTION, caption, sizeof caption);
            MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
            context.Shutdown();
            return 1;
        }
        context.ReadSettings();
        int result = WorkerSettingsSheet::Show(context, module);
        context.Shutdown();
        return result;
    }

    int OtherSwitch(const ServiceCommand&) override { return 1; }

private:
    std::unique_ptr<WorkerContext> m_context;
};

// The certificate store of the worker's TLS sockets: the folder "certs" beside the program
// (unless TIDORA_CERTSTORE names another), so that a certificate imported by the settings
// sheet is found by the service and by the program mode, whatever their current folder.
void SetCertificateStore()
{
    const char* named = std::getenv("TIDORA_CERTSTORE");
    if (named && *named)
        return;
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    size_t cut = folder.find_last_of("\\/");
    if (cut == std::string::npos)
        return;
    SysSslSocket::SetCertificateStore((folder.substr(0, cut) + "\\certs").c_str());
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    SetCertificateStore();
    // The ".add" requests (the client interface and the browser's actions) and the browser
    // pages' template tags.
    WorkerExtensions::Current().setUpWebServer = [](WorkerContext&, KalWebServer& server) {
        AddDispatcher& dispatcher = AddDispatcher::InstallInto(server);
        InstallBrowserActions(dispatcher, server);
        InstallEditActions(dispatcher, server);
        InstallWebTags(server);
    };
    static const ServiceFrameConfig config = MakeConfig();
    static WorkerProgram program;
    std::string line = ServiceText::AfterFirstWord(GetCommandLineA());
    return ServiceFrame::Run(config, program, instance, line.c_str());
}
