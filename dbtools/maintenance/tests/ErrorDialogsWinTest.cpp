// Under Wine: the framework loads dbmend.dll by name, and the error handler's dialogs run as
// real windows, driven by messages from a second thread as a user would press their buttons:
// a repair confirmed (with the protocol shown line by line), a repair given up, and
// "errors.dab" written. With TIDORA_SCREENSHOT_DIR set, each kind of dialog is saved there as
// a bitmap the first time it shows.
#include "MendTestSupport.h"

#include "FileManagerError.h"
#include "StoreFormat.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

std::string WindowText(HWND w)
{
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

std::string ClassOf(HWND w)
{
    char name[128] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

// The window as the screen shows it, as a 24-bit bitmap file.
void SaveWindow(HWND window, const std::string& path)
{
    RECT r;
    GetWindowRect(window, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + DWORD(stride * h);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
    out.write(static_cast<const char*>(bits), stride * h);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Presses the buttons of the handler's dialogs as a user would: for each new dialog the next
// answer (a button's text) of its title's script, the last one again when the script runs out.
// The protocol window's " OK " is pressed whenever it waits.
class DialogDriver {
public:
    explicit DialogDriver(DWORD thread) : m_thread(thread)
    {
        char dirName[MAX_PATH] = {};
        if (GetEnvironmentVariableA("TIDORA_SCREENSHOT_DIR", dirName, sizeof dirName) > 0)
            m_shots = dirName;
        m_worker = std::thread([this] { Run(); });
    }
    ~DialogDriver()
    {
        m_stop = true;
        m_worker.join();
    }
    void Answer(const std::string& title, std::deque<std::string> buttons)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answers[title] = std::move(buttons);
    }
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }

private:
    static BOOL CALLBACK Each(HWND w, LPARAM self)
    {
        reinterpret_cast<DialogDriver*>(self)->Look(w);
        return TRUE;
    }
    void Run()
    {
        while (!m_stop) {
            EnumThreadWindows(m_thread, Each, reinterpret_cast<LPARAM>(this));
            Sleep(100);
        }
    }
    HWND ButtonNamed(HWND dialog, const std::string& text)
    {
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (ClassOf(c) == "Button" && WindowText(c) == text)
                return c;
        return nullptr;
    }
    void Press(HWND dialog, HWND button)
    {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    void Look(HWND w)
    {
        if (!IsWindowVisible(w) || ClassOf(w) != "AppDyna")
            return;
        std::string title = WindowText(w);
        Sleep(300);   // let it paint
        if (!IsWindow(w))
            return;
        if (!m_shots.empty() && !m_shot.count(title + std::to_string(m_seen.size() < 100 ? 0 : 1))) {
            std::string name = title;
            for (char& c : name)
                if (!isalnum(static_cast<unsigned char>(c)))
                    c = '_';
            std::string path = m_shots + "\\" + std::to_string(m_seen.size()) + "_" + name + ".bmp";
            SaveWindow(w, path);
            m_shot.insert(title + "0");
        }
        if (HWND ok = ButtonNamed(w, " OK ")) {   // the protocol window waits
            Press(w, ok);
            return;
        }
        if (m_done.count(w))
            return;
        m_done.insert(w);
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_seen.push_back(title);
            std::deque<std::string>& script = m_answers[title];
            answer = script.empty() ? "OK" : script.front();
            if (script.size() > 1)
                script.pop_front();
        }
        if (HWND button = ButtonNamed(w, answer))
            Press(w, button);
    }

    DWORD m_thread;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::map<std::string, std::deque<std::string>> m_answers;
    std::vector<std::string> m_seen;
    std::set<HWND> m_done;
    std::set<std::string> m_shot;
    std::string m_shots;
};

class ErrorDialogsWinTest : public MendFixture {
protected:
    void DamagedAccounts()
    {
        Define(AccountTable(50));
        for (long id = 1; id <= 30; ++id)
            AddAccount(50, id, id, 0);
        Restart();
        Stop();
        Patch(TablePath(50), long(StoreFormat::DataHeaderSize) + 4 * 11, "\x80");
        Patch(TablePath(50), 0, "garbage!");
        Start();
    }
    short Report(DataBase::FileDescription& file)
    {
        long id = 1;
        EXPECT_EQ(fs->GetTable(50, &id), nullptr);
        std::unique_ptr<FileManagerError> error = FileManager::TakeError();
        EXPECT_TRUE(error);
        file = DataBase::FileDescription{};
        file.table = 50;
        return Library()->tmsysverwalt(DataBase::TM, error.get(), 1, 3, 30, &file, 1, 0, 0, 0);
    }
};

}   // namespace

TEST_F(ErrorDialogsWinTest, RepairConfirmedThenGivenUp)
{
    DamagedAccounts();
    // The library is loaded before the driver's thread starts, as in a program, which has the
    // library's own imports (the common controls) loaded long before an error comes. Loaded
    // while the second thread was looking at this thread's windows, the test hung now and then
    // under Wine inside the load (under the loader lock), before any dialog.
    ASSERT_NE(Library(), nullptr);
    DialogDriver driver(GetCurrentThreadId());
    driver.Answer("Attention!", {"Help", "OK"});
    driver.Answer("Information about database-errors", {"OK"});
    driver.Answer("Generate an error description?", {"Show error-description", "No error-description"});
    driver.Answer("Repairing", {"Repair", "Cancel"});
    driver.Answer("Repair", {"Repair"});
    DataBase::FileDescription file;
    EXPECT_EQ(Report(file), 0);
    EXPECT_EQ(driver.Seen(), (std::vector<std::string>{"Attention!", "Information about database-errors", "Attention!",
                                                       "Generate an error description?", "Repairing", "Repair"}));
    std::string protocol = ReadFile(dir + "\\errors.dab");
    for (const char* line : {"Error has to do with Table 50,Version 0,Index 0\n", "->Locked record 4\n",
                             "...Repair done\n", "Errorhandling done!\n"})
        EXPECT_NE(protocol.find(line), std::string::npos) << line;
    EXPECT_EQ(ReadBalances(50).size(), 30u);
    EXPECT_EQ(Check(50), "");

    // The next error: the user declines the repair; the handler gives up and stays quiet.
    Stop();
    Patch(TablePath(50), 0, "garbage!");
    Start();
    EXPECT_EQ(Report(file), 1);
    EXPECT_NE(ReadFile(dir + "\\errors.dab").find("User doesn't want to repair on this computer => Cancel\n"),
              std::string::npos);
    size_t seen = driver.Seen().size();
    EXPECT_EQ(Report(file), 1);
    Sleep(300);
    EXPECT_EQ(driver.Seen().size(), seen);
    // The calendar window's repair command reaches the library all the same.
    EXPECT_EQ(DataBase::repair(30, 50, fs->GetTableInfo(50)->GetRepairInfo(), nullptr, nullptr), 1) << TakeErrorText();
    EXPECT_EQ(ReadBalances(50).size(), 30u);
}
