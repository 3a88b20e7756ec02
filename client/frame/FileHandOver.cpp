/*
 * Passes a file name from one client process to the calendar windows of others, and checks such a
 * message on arrival. HandFileToRunningClients makes the name full, walks from each top-level
 * frame down to a calendar window and counts the non-zero answers. ReceiveFileHandOver tests the
 * kind, then the sender, and only then has the bytes read. HandOverSenderWindow supplies a sender
 * of the expected class where none is registered, and must outlive the sends that name it.
 */
#include "FileHandOver.h"

#include <vector>

namespace {
const char* const kFrameClass = "QuillaMain";
const char* const kCalendarClass = "QUKalWindow";
// A receiver that does not answer within this time (a hung client) is passed over.
constexpr UINT kSendTimeoutMs = 10 * 60 * 1000;

bool ClassIs(HWND window, const char* className)
{
    char name[64] = {};
    if (!GetClassNameA(window, name, sizeof name))
        return false;
    return lstrcmpiA(name, className) == 0;
}

// A TOKEN_USER has no fixed size, because the SID it points to lies behind it in the same buffer.
// The first query therefore only asks for the size and the second fills the buffer. An empty
// vector stands for any failure.
std::vector<BYTE> TokenUserOf(HANDLE process)
{
    std::vector<BYTE> buffer;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return buffer;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0 && size < 4096) {
        buffer.resize(size);
        if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
            buffer.clear();
    }
    CloseHandle(token);
    return buffer;
}

}   // namespace

bool WindowOfSameUser(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (!pid)
        return false;
    if (pid == GetCurrentProcessId())
        return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    std::vector<BYTE> theirs = TokenUserOf(process);
    CloseHandle(process);
    std::vector<BYTE> ours = TokenUserOf(GetCurrentProcess());
    if (theirs.empty() || ours.empty())
        return false;
    // Both Sid pointers lead into the two vectors, which must live until EqualSid has returned.
    auto* a = reinterpret_cast<TOKEN_USER*>(theirs.data());
    auto* b = reinterpret_cast<TOKEN_USER*>(ours.data());
    return EqualSid(a->User.Sid, b->User.Sid) != FALSE;
}

bool IsTrustedHandOverSender(HWND sender)
{
    if (!sender || !IsWindow(sender))
        return false;
    if (!ClassIs(sender, kFrameClass))
        return false;
    return WindowOfSameUser(sender);
}

HandOverCheck ReceiveFileHandOver(HWND sender, const COPYDATASTRUCT* data, std::string& name)
{
    name.clear();
    if (!data)
        return HandOverCheck::NoData;
    if (data->dwData != IMPORT_FILE_COPYDATA)
        return HandOverCheck::WrongKind;
    if (!IsTrustedHandOverSender(sender))
        return HandOverCheck::WrongSender;
    return CheckHandOverData(data->dwData, data->lpData, data->cbData, name);
}

namespace {
// The name with this process's current folder in front when it is relative: the receiving
// client has a current folder of its own.
std::string FullPathName(const std::string& name)
{
    std::vector<char> full(kMaxHandOverBytes);
    // On success the length excludes the terminating zero; when the buffer is too small it is the
    // size needed. A length of full.size() or more thus means that no path was written, and the
    // name goes on as given.
    DWORD length = GetFullPathNameA(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return name;
    return std::string(full.data(), length);
}
}   // namespace

int HandFileToRunningClients(const std::string& given, HWND sender)
{
    if (given.empty())
        return 0;
    const std::string name = FullPathName(given);
    // The 1 is the terminating zero: 32767 characters just fit, and 32768 would be refused by the
    // receiver as TooLong.
    if (name.size() + 1 > kMaxHandOverBytes)
        return 0;
    std::vector<char> bytes(name.begin(), name.end());
    bytes.push_back('\0');
    COPYDATASTRUCT data = {};
    data.dwData = IMPORT_FILE_COPYDATA;
    data.cbData = DWORD(bytes.size());
    data.lpData = bytes.data();
    int taken = 0;
    HWND frame = nullptr;
    // Each search goes on behind the frame found last, so a continue below moves on to the next
    // client.
    while ((frame = FindWindowExA(nullptr, frame, kFrameClass, nullptr)) != nullptr) {
        HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
        if (!client)
            continue;
        HWND calendar = FindWindowExA(client, nullptr, kCalendarClass, nullptr);
        if (!calendar)
            continue;
        DWORD_PTR answer = 0;
        // The call returns 0 on a timeout or a hung window, so answer counts only after a
        // successful send.
        if (SendMessageTimeoutA(calendar, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer) &&
            answer)
            ++taken;
    }
    return taken;
}

namespace {
LRESULT CALLBACK SenderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
}   // namespace

HandOverSenderWindow::HandOverSenderWindow(HINSTANCE instance) : m_instance(instance)
{
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof(existing);
    // With the class already registered (the framework's main window exists), that window
    // is the sender: no second window of its class is made.
    if (GetClassInfoExA(instance, kFrameClass, &existing))
        return;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &SenderProc;
    wc.hInstance = instance;
    wc.lpszClassName = kFrameClass;
    // Stays false when the class was there before, so the destructor never unregisters a class
    // this object did not register.
    m_registered = RegisterClassExA(&wc) != 0;
    if (m_registered)
        m_hwnd = CreateWindowExA(0, kFrameClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

HandOverSenderWindow::~HandOverSenderWindow()
{
    // The window has to go first: Windows refuses to unregister a class that still has a window.
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    if (m_registered)
        UnregisterClassA(kFrameClass, m_instance);
}
