// TidoraDbServer.exe under Wine: the program mode (/r) serving the protocol and ending on /e,
// the statistics window (/t) on a running server, the configuration sheet (/c) driven by
// messages, and the service cycle through the service control manager (install, start,
// reload, stop, delete). Every case runs a copy of the program in a scratch folder with its
// own "qu.ini" and data folder, as instance 7 (its own registry key and service name).
#include "DbRegistryStore_win32.h"
#include "DbStatsClient.h"
#include "DbTestSupport.h"
#include "DesktopTest_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace desktop;

constexpr int kInstance = 7;
const char* const kServiceName = "Tidora Database Server 7";

std::string ReadValue(const char* name)
{
    DbRegistryStore store(kInstance);
    std::string value;
    store.Read(name, value);
    return value;
}

// The number of rows of a list view once it has the wanted number (waiting up to 10 s).
LRESULT WaitForRows(HWND list, LRESULT wanted)
{
    LRESULT rows = 0;
    for (int i = 0; i < 100 && (rows = Send(list, LVM_GETITEMCOUNT, 0, 0)) != wanted; ++i)
        Sleep(100);
    return rows;
}

// The page of the configuration sheet once it shows its values (its port is never empty).
// What a failure message says of a window that was not as expected: whether its program
// runs, and its child windows with their classes, ids and texts (read without messages) down
// to their own children.
std::string Describe(HWND window, Process& program)
{
    std::string text = program.Wait(0) == STILL_ACTIVE ? "program running" : "program ended";
    text += LastSendError() ? ", the last message got no answer: error " + std::to_string(LastSendError())
                            : ", the last message was answered";
    struct Walk {
        static void Children(HWND parent, int depth, std::string& out)
        {
            for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                char name[64] = {}, caption[64] = {};
                GetClassNameA(child, name, sizeof name);
                GetWindowTextA(child, caption, sizeof caption);
                out += "\n" + std::string(size_t(depth) * 2, ' ') + name + " id " +
                       std::to_string(GetDlgCtrlID(child)) + (IsWindowVisible(child) ? " shown" : " hidden") + " \"" +
                       caption + "\"";
                if (depth < 2)
                    Children(child, depth + 1, out);
            }
        }
    };
    if (!IsWindow(window))
        return text + ", the window is gone";
    Walk::Children(window, 1, text);
    return text;
}

HWND WaitForPage(HWND sheet)
{
    for (int i = 0; i < 300; ++i) {
        HWND page = FindWindowExA(sheet, nullptr, "#32770", nullptr);
        if (page && !Text(GetDlgItem(page, 1020)).empty())
            return page;
        Sleep(100);
    }
    return nullptr;
}

// A scratch folder with a copy of the program, its "qu.ini" and a data folder, and the
// registry key of instance 7 set to a free port and the folder's log folder.
class DbServerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TempFolder("tidora_dbs_", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        exe = folder + "\\TidoraDbServer.exe";
        ASSERT_TRUE(CopyFileA(WindowsPath(TIDORA_DBSERVER_EXE).c_str(), exe.c_str(), FALSE));
        CreateDirectoryA((folder + "\\data").c_str(), nullptr);
        ASSERT_TRUE(WriteText(folder + "\\qu.ini", "[Pfade]\r\nDaten=" + folder + "\\data\r\n"));
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, DbRegistryStore::KeyName(kInstance).c_str());
        port = FreePort();
        DbRegistryStore store(kInstance);
        ASSERT_TRUE(store.Write("Port", std::to_string(port)));
        ASSERT_TRUE(store.Write("LogDir", folder + "\\Log"));
        ASSERT_TRUE(store.Write("TrayIcon", "No"));
    }
    void TearDown() override
    {
        RunTool("/e /x");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, DbRegistryStore::KeyName(kInstance).c_str());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool Start(Process& p, const std::string& arguments)
    {
        return p.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " " + arguments, folder);
    }
    // A one-shot switch; its exit code (STILL_ACTIVE when it did not end within 30 s).
    DWORD RunTool(const std::string& arguments)
    {
        Process p;
        if (!Start(p, arguments))
            return DWORD(-1);
        return p.Wait(30000);
    }

    // Connects to the server on the port (waiting up to 30 s for it to listen) and checks
    // that it answers the version command.
    static bool Answers(int port, int ms = 30000)
    {
        for (int waited = 0; waited < ms; waited += 200) {
            ProtocolClient client;
            if (client.Connect(port) == 0) {
                bool ok = client.Send(Req::Version()) && client.Receive(1) == std::vector<uint8_t>{1};
                client.Send(Req::Quit());
                client.Close();
                return ok;
            }
            Sleep(200);
        }
        return false;
    }
    static bool Refused(int port)
    {
        ProtocolClient client;
        return client.Connect(port) != 0;
    }

    std::string folder, exe;
    int port = 0;
};

TEST_F(DbServerProgram, ProgramModeServesTheProtocolAndEndsOnTheEndSwitch)
{
    Process server;
    ASSERT_TRUE(Start(server, "/r"));
    ASSERT_NE(WaitForWindow(server, "TidoraDbServerMain", "TidoraDbServerMain"), nullptr);
    ASSERT_TRUE(Answers(port));

    // A client with two open transactions: the statistics show it and them.
    ProtocolClient client;
    ASSERT_EQ(client.Connect(port), 0);
    ASSERT_TRUE(client.Send(Req::Begin(0, 1)));
    ASSERT_TRUE(client.Send(Req::Begin(0, 2)));
    ASSERT_TRUE(client.Send(Req::Version()));
    ASSERT_EQ(client.Receive(1), std::vector<uint8_t>{1});
    DbStatsClient stats;
    ASSERT_EQ(stats.Connect("127.0.0.1", port), DbStatsClient::Ok);
    std::vector<DbClientStat> clients;
    std::vector<DbTransactionStat> transactions;
    ASSERT_EQ(stats.Refresh(clients, transactions), DbStatsClient::Ok);
    EXPECT_EQ(clients.size(), 2u);
    EXPECT_EQ(transactions.size(), 2u);
    stats.Close();

    // The missing values were written with their defaults.
    EXPECT_EQ(ReadValue("MaxClients"), "1000");
    EXPECT_EQ(ReadValue("ListenAddress"), "127.0.0.1");

    // "/e /x": the program window ends, which is success although no service is installed;
    // with nothing left to end the switch fails (quietly).
    EXPECT_EQ(RunTool("/e /x"), 0u);
    EXPECT_EQ(server.Wait(30000), 0u);
    EXPECT_EQ(RunTool("/e /x"), 1u);
    EXPECT_TRUE(client.Closed(10));
    EXPECT_TRUE(Refused(port));
}

TEST_F(DbServerProgram, ProgramModeReloadsWithTheStoredPort)
{
    Process server;
    ASSERT_TRUE(Start(server, "/r"));
    HWND main = WaitForWindow(server, "TidoraDbServerMain", "TidoraDbServerMain");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Answers(port));
    int second = FreePort();
    ASSERT_TRUE(DbRegistryStore(kInstance).Write("Port", std::to_string(second)));
    PostMessageA(main, 1691, 0, 0);
    EXPECT_TRUE(Answers(second));
    EXPECT_TRUE(Refused(port));
    PostMessageA(main, 1692, 0, 0);
    EXPECT_EQ(server.Wait(30000), 0u);
}

TEST_F(DbServerProgram, TrayMenuOpensOnTheIconMessageAndItsEndItemEndsTheProgram)
{
    Process server;
    ASSERT_TRUE(Start(server, "/r"));
    HWND main = WaitForWindow(server, "TidoraDbServerMain", "TidoraDbServerMain");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Answers(port));
    // The icon's callback with the right button: the menu Configuration, Statistics, End.
    PostMessageA(main, 1690, 1, WM_RBUTTONDOWN);
    HWND menu = WaitForWindow(server, "#32768", nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitUntilShown(menu));
    // Escape closes the menu and leaves the program running; the menu opens again.
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    for (int i = 0; i < 100 && IsWindowVisible(menu); ++i)
        Sleep(50);
    EXPECT_FALSE(IsWindowVisible(menu));
    EXPECT_EQ(WaitForSingleObject(server.pi.hProcess, 0), DWORD(WAIT_TIMEOUT));
    PostMessageA(main, 1690, 1, WM_RBUTTONDOWN);
    menu = WaitForWindow(server, "#32768", nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitUntilShown(menu));
    // Up from no selection is the last item, End.
    PostMessageA(menu, WM_KEYDOWN, VK_UP, 0);
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(server.Wait(30000), 0u);
    EXPECT_TRUE(Refused(port));
}

// Started by hand without a switch, the program is no service: it says so on its standard
// error and ends at once with a failure, instead of waiting.
TEST_F(DbServerProgram, NoSwitchOutsideTheServiceManagerEndsAtOnceWithAMessage)
{
    const std::string outName = folder + "\\out.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    std::string line = "\"" + exe + "\"";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    Process p;
    p.started =
        CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, &p.pi) != 0;
    CloseHandle(out);
    ASSERT_TRUE(p.started);
    EXPECT_EQ(p.Wait(30000), 1u);
    std::ifstream in(outName);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Cant start service control dispatcher: 1063"), std::string::npos) << text;
    EXPECT_NE(text.find("run it as a program with /r"), std::string::npos) << text;
}

TEST_F(DbServerProgram, StatisticsWindowListsClientsAndTransactions)
{
    Process server;
    ASSERT_TRUE(Start(server, "/r"));
    ASSERT_TRUE(Answers(port));
    ProtocolClient client;
    ASSERT_EQ(client.Connect(port), 0);
    ASSERT_TRUE(client.Send(Req::Begin(0, 1)));
    ASSERT_TRUE(client.Send(Req::Begin(0, 2)));
    ASSERT_TRUE(client.Send(Req::Version()));
    ASSERT_EQ(client.Receive(1), std::vector<uint8_t>{1});

    Process window;
    ASSERT_TRUE(Start(window, "/t 127.0.0.1 " + std::to_string(port)));
    HWND dialog = WaitForWindow(window, nullptr, "Tidora Database-Server Clients+Transactions");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntilShown(dialog));
    HWND clients = GetDlgItem(dialog, 1000);
    HWND transactions = GetDlgItem(dialog, 1001);
    // This client and the window's own connection; this client's two transactions.
    EXPECT_EQ(WaitForRows(clients, 2), 2);
    EXPECT_EQ(WaitForRows(transactions, 2), 2);
    EXPECT_EQ(Text(GetDlgItem(dialog, 3)), "Disconnect Client");

    // A third transaction shows after Refresh.
    ASSERT_TRUE(client.Send(Req::Begin(0, 3)));
    ASSERT_TRUE(client.Send(Req::Version()));
    ASSERT_EQ(client.Receive(1), std::vector<uint8_t>{1});
    PostMessageA(dialog, WM_COMMAND, 4, 0);
    EXPECT_EQ(WaitForRows(transactions, 3), 3);

    const char* shot = getenv("TIDORA_SCREENSHOT");
    if (shot && *shot) {
        Send(dialog, WM_NULL, 0, 0);
        Sleep(atoi(shot) * 1000);   // time for a screenshot from outside
    }

    // The first row is this client (it came first): selected and disconnected, its connection
    // ends and a refresh shows only the window's own.
    PostMessageA(clients, WM_KEYDOWN, VK_HOME, 0);
    for (int i = 0; i < 100 && Send(clients, LVM_GETSELECTEDCOUNT, 0, 0) != 1; ++i)
        Sleep(100);
    ASSERT_EQ(Send(clients, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    PostMessageA(dialog, WM_COMMAND, 3, 0);
    EXPECT_TRUE(client.Closed(10));
    PostMessageA(dialog, WM_COMMAND, 4, 0);
    EXPECT_EQ(WaitForRows(clients, 1), 1);
    EXPECT_EQ(WaitForRows(transactions, 0), 0);

    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(window.Wait(30000), 0u);
    PostMessageA(WaitForWindow(server, "TidoraDbServerMain", nullptr), 1692, 0, 0);
    EXPECT_EQ(server.Wait(30000), 0u);
}

TEST_F(DbServerProgram, StatisticsWindowWithoutServerSaysSoAndFails)
{
    Process window;
    ASSERT_TRUE(Start(window, "/t 127.0.0.1 " + std::to_string(FreePort())));
    HWND box = WaitForWindow(window, nullptr, "Error!");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntilShown(box));
    char text[128] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);   // the text of the box
    EXPECT_STREQ(text, "Can't find server");
    EXPECT_EQ(WaitForWindow(window, nullptr, "Tidora Database-Server Clients+Transactions", 1), nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(window.Wait(30000), 1u);
}

TEST_F(DbServerProgram, ConfigurationSheetStoresTheConfirmedPage)
{
    ASSERT_TRUE(DbRegistryStore(kInstance).Write("LogWhatToFile", "Information4"));
    Process sheetProcess;
    ASSERT_TRUE(Start(sheetProcess, "/c"));
    HWND sheet = WaitForWindow(sheetProcess, nullptr, "Configuration TidoraDbServer");
    ASSERT_NE(sheet, nullptr);
    HWND page = WaitForPage(sheet);
    ASSERT_NE(page, nullptr) << Describe(sheet, sheetProcess);
    // The page shows the stored values: the port, and "Information4" as "Info-Level 4".
    EXPECT_EQ(Text(GetDlgItem(page, 1020)), std::to_string(port));
    EXPECT_EQ(Send(GetDlgItem(page, 102), CB_GETCURSEL, 0, 0), 6) << Describe(page, sheetProcess);
    EXPECT_EQ(Send(GetDlgItem(page, 1017), CB_GETCOUNT, 0, 0), 4) << Describe(page, sheetProcess);
    EXPECT_EQ(Send(GetDlgItem(page, 102), CB_GETCOUNT, 0, 0), 9) << Describe(page, sheetProcess);

    // Values below their limits are stored as the limits.
    Send(GetDlgItem(page, 1020), WM_SETTEXT, 0, LPARAM("0"));
    Send(GetDlgItem(page, 1022), WM_SETTEXT, 0, LPARAM("0"));
    Send(GetDlgItem(page, 1015), WM_SETTEXT, 0, LPARAM("5"));
    Send(GetDlgItem(page, 1016), WM_SETTEXT, 0, LPARAM("1"));
    Send(GetDlgItem(page, 1017), CB_SETCURSEL, 1, 0);
    Send(GetDlgItem(page, 1000), BM_SETCHECK, BST_CHECKED, 0);

    const char* shot = getenv("TIDORA_SCREENSHOT");
    if (shot && *shot)
        Sleep(atoi(shot) * 1000);   // time for a screenshot from outside
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(sheetProcess.Wait(30000), 0u);
    EXPECT_EQ(ReadValue("Port"), "1970");
    EXPECT_EQ(ReadValue("MaxClients"), "200");
    EXPECT_EQ(ReadValue("MaxLogFileSize"), "10000");
    EXPECT_EQ(ReadValue("MaxLogFiles"), "2");
    EXPECT_EQ(ReadValue("LogWhatToFile"), "Information4");
    EXPECT_EQ(ReadValue("LogWhatToEvent"), "Error");
    EXPECT_EQ(ReadValue("TrayIcon"), "Yes");
}

TEST_F(DbServerProgram, ConfigurationSheetCancelledStoresNothing)
{
    Process sheetProcess;
    ASSERT_TRUE(Start(sheetProcess, "/c"));
    HWND sheet = WaitForWindow(sheetProcess, nullptr, "Configuration TidoraDbServer");
    ASSERT_NE(sheet, nullptr);
    HWND page = WaitForPage(sheet);
    ASSERT_NE(page, nullptr) << Describe(sheet, sheetProcess);
    Send(GetDlgItem(page, 1020), WM_SETTEXT, 0, LPARAM("4444"));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_EQ(sheetProcess.Wait(30000), 0u);
    EXPECT_EQ(ReadValue("Port"), std::to_string(port));
}

// The service: install (instance 7, binary path with " /7"), start, reload with a new port
// (control code 166), stop (reported stopped once the server has shut down), delete.
TEST_F(DbServerProgram, ServiceCycle)
{
    RunTool("/d /x");   // left over from an earlier run
    ASSERT_EQ(RunTool("/i /x"), 0u);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    {
        std::vector<char> buffer;
        const QUERY_SERVICE_CONFIGA* config = ServiceConfig(service, buffer);
        ASSERT_NE(config, nullptr);
        std::string path = config->lpBinaryPathName;
        EXPECT_EQ(path, "\"" + exe + "\" /7");
        EXPECT_EQ(config->dwStartType, DWORD(SERVICE_DEMAND_START));
        EXPECT_EQ(config->dwServiceType, DWORD(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
    }

    EXPECT_EQ(RunTool("/s /x"), 0u);
    EXPECT_EQ(WaitForServiceState(service, SERVICE_RUNNING), DWORD(SERVICE_RUNNING));
    EXPECT_TRUE(Answers(port));

    int second = FreePort();
    ASSERT_TRUE(DbRegistryStore(kInstance).Write("Port", std::to_string(second)));
    SERVICE_STATUS st{};
    EXPECT_TRUE(ControlService(service, 166, &st));
    EXPECT_TRUE(Answers(second));
    EXPECT_TRUE(Refused(port));

    EXPECT_EQ(RunTool("/e /x"), 0u);
    EXPECT_EQ(WaitForServiceState(service, SERVICE_STOPPED), DWORD(SERVICE_STOPPED));
    EXPECT_TRUE(Refused(second));

    CloseServiceHandle(service);
    EXPECT_EQ(RunTool("/d /x"), 0u);
    EXPECT_FALSE(ServiceExists(manager, kServiceName));
    CloseServiceHandle(manager);
}

TEST_F(DbServerProgram, InstallWithAnAccountRunsTheServiceUnderIt)
{
    RunTool("/d /x");   // left over from an earlier run
    ASSERT_EQ(RunTool("/i /x \".\\tidora svc\" secret"), 0u);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_QUERY_CONFIG);
    ASSERT_NE(service, nullptr);
    std::vector<char> buffer;
    const QUERY_SERVICE_CONFIGA* config = ServiceConfig(service, buffer);
    ASSERT_NE(config, nullptr);
    EXPECT_STREQ(config->lpServiceStartName, ".\\tidora svc");
    // Not interactive: the service manager allows that only under the local system account.
    EXPECT_EQ(config->dwServiceType, DWORD(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(std::string(config->lpBinaryPathName), "\"" + exe + "\" /7");
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    EXPECT_EQ(RunTool("/d /x"), 0u);
}

}   // namespace
