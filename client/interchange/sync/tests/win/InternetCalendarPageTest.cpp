// Page 198 of the partner wizard under Wine, driven by messages: a new partner starts with both
// boxes ticked, the TLS box enables the certificate box and the combos, a stored string loads
// as it reads, and storing tries the connection (a note on failure; fields 6 and 11 on
// success, against a small worker on a loopback port).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ApiProtocol.h"
#include "DesktopTest_win32.h"
#include "InternetCalendarPage.h"
#include "KalDialogThunks.h"
#include "OmbraBenutzer.h"
#include "SyncPartnerManager.h"
#include "SysSocket.h"

namespace {

// Load and Store send these numbers straight to the page window, so they must match the ones its
// window procedure handles.
constexpr UINT KmStorePage = 1801;
constexpr UINT KmLoadPage = 1802;

std::string Item(HWND dialog, int id)
{
    // The zeroed buffer gives an empty string when the control does not exist; longer texts are
    // cut at 399 characters.
    char buffer[400] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
    return buffer;
}

std::string Answer(const std::string& body)
{
    // The length lets the client find the end of the body while the connection stays open for its
    // next request; "REMOTE0000000002" gives 16.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers the calendar list and the unique id on each connection, one connection at a time.
class TinyWorker {
public:
    TinyWorker()
    {
        // Port 0 lets the system pick a free port, which is then read back for the test. Both must
        // happen before the thread starts using the listener.
        EXPECT_EQ(m_listener.ListenTo(0, "127.0.0.1"), 0);
        port = m_listener.GetLocalPort();
        m_thread = std::thread([this] {
            while (!m_stop) {
                SysSocket* call = nullptr;
                if (m_listener.ReceiveCall(call) != 0 || !call)
                    continue;
                std::string in;
                // Leaves after two answers or when stopping, so a client that keeps its connection
                // open cannot hold the thread.
                for (int answered = 0; answered < 2 && !m_stop;) {
                    // Read may deliver half a request or more than one, so bytes collect here
                    // until the blank line that ends a header. Only that header and its four
                    // closing bytes are removed; the rest belongs to the next request.
                    size_t end = in.find("\r\n\r\n");
                    if (end != std::string::npos) {
                        std::string head = in.substr(0, end);
                        in.erase(0, end + 4);
                        ApiBytes kals;
                        ApiAppendKalListRecord(kals, 1, "Office");
                        std::string a = head.find("getkals") != std::string::npos
                                            ? Answer(std::string(kals.begin(), kals.end()))
                                            : Answer("REMOTE0000000002");
                        call->Write(a.data(), int(a.size()));
                        ++answered;
                        continue;
                    }
                    char buffer[1000];
                    int got = 0;
                    int rc = call->Read(buffer, sizeof buffer, &got, 1);
                    // Results 4 and 5 mean trying again, which also looks at m_stop again; any
                    // other nonzero result ends this call.
                    if (rc == 4 || rc == 5)
                        continue;
                    if (rc != 0)
                        break;
                    in.append(buffer, size_t(got));
                }
                call->Hangup(1);
                delete call;
            }
        });
    }
    ~TinyWorker()
    {
        // The flag has to be set before the join, or the thread would not leave its loop. Without
        // the join, destroying a running std::thread would end the whole program.
        m_stop = true;
        m_thread.join();
    }
    int port = 0;

private:
    SysSocket m_listener;
    std::thread m_thread;
    // Declared after m_thread, yet ready in time, because the thread is started in the
    // constructor's body, when all members are initialised.
    std::atomic<bool> m_stop{false};
};

// With TIDORA_SCREENSHOT=<seconds>: names the picture and holds the window that long, painted
// and with its messages pumped, for a screenshot from outside.
void Shot(HWND window, const char* what)
{
    const char* shot = getenv("TIDORA_SCREENSHOT");
    // "5" holds for 5000 ms; unset, empty or non-numeric text gives 0 and no hold.
    const DWORD hold = shot && *shot ? DWORD(atoi(shot)) * 1000 : 0;
    if (!hold)
        return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::printf("screenshot: %s\n", what);
    // Output to a pipe is buffered, so without the flush whoever waits for this line would see it
    // too late.
    std::fflush(stdout);
    const DWORD end = GetTickCount() + hold;
    while (GetTickCount() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    }
}

// Closes the note the page shows and keeps its text.
std::string g_note;
// Runs as a timer callback from the message loop of the open note, while the page is still waiting
// inside it. If no note is up yet, the next tick looks again.
VOID CALLBACK CloseNote(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = FindWindowA("#32770", "Note");
    if (!box)
        return;
    // 0xFFFF is the id of the text control in a standard message box.
    HWND text = GetDlgItem(box, 0xFFFF);
    char buffer[300] = {};
    GetWindowTextA(text, buffer, sizeof buffer);
    g_note = buffer;
    // Posted, not sent, so this callback returns before the box handles its OK.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

class InternetPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterKalDialogClass(GetModuleHandleA(nullptr)));
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "InternetPageTestParent";
        // From the second test on the class already exists and this call fails; the result is not
        // checked because the window can be created either way.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "InternetPageTestParent", "Partner wizard", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                 40, 420, 420, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(parent);
        // Ties the page to the row that the tests fill before Load and read after Store.
        kind.PageRow = &row;
        page = static_cast<HWND>(kind.CreatePage(parent));
        ASSERT_TRUE(page);
        ShowWindow(page, SW_SHOW);
    }
    void TearDown() override
    {
        DestroyWindow(page);
        DestroyWindow(parent);
    }
    LRESULT Load() { return SendMessageA(page, KmLoadPage, 0, 0); }
    LRESULT Store()
    {
        // The page shows its note inside the SendMessage below, which does not return until the
        // note is closed, so the timer must already be running. With no window given, SetTimer
        // chooses the id itself, and KillTimer needs that returned value.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, &CloseNote);
        LRESULT r = SendMessageA(page, KmStorePage, 0, 0);
        KillTimer(nullptr, timer);
        return r;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
    bool Checked(int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

    InternetCalendar kind{nullptr};
    SyncPartnerSettings row;
    HWND parent = nullptr;
    HWND page = nullptr;
};

// The row is still as constructed, with no connection string set, so the page has to show its own
// defaults.
TEST_F(InternetPageTest, ANewPartnerStartsWithTlsAndTheCertificateCheck)
{
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(Item(page, InternetPageAddressEdit), "");
    EXPECT_TRUE(Checked(InternetPageTlsCheck));
    EXPECT_TRUE(Checked(InternetPageCertificateCheck));
    EXPECT_EQ(Item(page, InternetPageStrengthCombo), "128");
    EXPECT_EQ(Item(page, InternetPageKeyExchangeCombo), "1024");
    EXPECT_EQ(SendDlgItemMessageA(page, InternetPageStrengthCombo, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageA(page, InternetPageKeyExchangeCombo, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendDlgItemMessageA(page, InternetPageAddressEdit, EM_GETLIMITTEXT, 0, 0), 99);
    EXPECT_TRUE(Enabled(InternetPageCertificateCheck));
    SetDlgItemTextA(page, InternetPageAddressEdit, "calendar.example:8443");
    Shot(parent, "connection page 198, new partner");

    // The TLS box enables the rest; cleared, the texts are stored all the same.
    SendMessageA(GetDlgItem(page, InternetPageTlsCheck), BM_CLICK, 0, 0);
    EXPECT_FALSE(Checked(InternetPageTlsCheck));
    EXPECT_FALSE(Enabled(InternetPageCertificateCheck));
    EXPECT_FALSE(Enabled(InternetPageStrengthCombo));
    EXPECT_FALSE(Enabled(InternetPageKeyExchangeCombo));
    Shot(parent, "connection page 198, SSL cleared");
    // BM_CLICK flips the tick and also notifies the page as a user's click would; BM_SETCHECK
    // would change the tick alone and leave the other controls as they were.
    SendMessageA(GetDlgItem(page, InternetPageTlsCheck), BM_CLICK, 0, 0);
    EXPECT_TRUE(Enabled(InternetPageKeyExchangeCombo));
}

TEST_F(InternetPageTest, AStoredPartnerLoadsAsItReads)
{
    // Read from left to right: the address up to the first #, Y for TLS ticked, N for the
    // certificate box unticked, strength 168, then key exchange 2048.
    row.Connection = "10.0.0.5:81#YN168#2048";
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(Item(page, InternetPageAddressEdit), "10.0.0.5:81");
    EXPECT_TRUE(Checked(InternetPageTlsCheck));
    EXPECT_FALSE(Checked(InternetPageCertificateCheck));
    EXPECT_EQ(Item(page, InternetPageStrengthCombo), "168");
    EXPECT_EQ(Item(page, InternetPageKeyExchangeCombo), "2048");
    // Loaded into the same page, so the tick left by the first string must be taken away when the
    // string has no # part.
    row.Connection = "10.0.0.5";
    EXPECT_EQ(Load(), 1);
    EXPECT_FALSE(Checked(InternetPageTlsCheck));
    EXPECT_FALSE(Enabled(InternetPageCertificateCheck));
}

TEST_F(InternetPageTest, StoringTriesTheConnection)
{
    EXPECT_EQ(Load(), 1);
    // TLS is switched off because TinyWorker answers in plain HTTP.
    SendMessageA(GetDlgItem(page, InternetPageTlsCheck), BM_CLICK, 0, 0);
    // Nothing is expected to listen on a port just reported free, so the connection fails, the
    // page shows its note and the row gets no unique id.
    SetDlgItemTextA(page, InternetPageAddressEdit, ("127.0.0.1:" + std::to_string(desktop::FreePort())).c_str());
    g_note.clear();
    EXPECT_EQ(Store(), 0);
    EXPECT_EQ(g_note, "Couldn't connect.");
    EXPECT_EQ(std::string(row.UniqueId.GetS()), "");

    TinyWorker worker;
    std::string address = "127.0.0.1:" + std::to_string(worker.port);
    SetDlgItemTextA(page, InternetPageAddressEdit, address.c_str());
    g_note.clear();
    EXPECT_EQ(Store(), 1);
    EXPECT_EQ(g_note, "");
    // N is the cleared TLS box; Y, 128 and 1024 come from controls that are disabled by now but
    // keep their values.
    EXPECT_EQ(std::string(row.Connection.GetS()), address + "#NY128#1024");
    EXPECT_EQ(std::string(row.UniqueId.GetS()), "REMOTE0000000002");
    // The calendar "Office" from the worker's list must now be the first entry of the partner.
    ASSERT_TRUE(kind.GetFirstBenutzer());
    EXPECT_EQ(std::string(kind.GetFirstBenutzer()->GetText().GetS()), "Office");
}

}   // namespace
