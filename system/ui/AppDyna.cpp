/*
 * Keeps the dialog as records of text lines and buttons and turns them into child windows once its
 * own window exists. Open measures the font to fix the cell size, creates the window and calls
 * MakeControls. Wait then pumps messages until HandleMessage or Press stores a result or the
 * window is asked to close. Closing drops only the windows, so the same records can be opened
 * again.
 */
#include "AppDyna.h"

#include "ApplicationManager.h"

#include <cstring>

namespace {
const char* const kDynaClass = "AppDyna";
constexpr int kButtonBase = 0x7000;
}   // namespace

// Odd values are pulled into range rather than refused: a width of 5 becomes 10, a height of 500
// becomes 200 and a row of -2 becomes 0.
AppDyna::AppDyna(const char* title, int column, int row, int width, int height)
    : m_title(title ? title : ""), m_column(column < 0 ? 0 : column), m_row(row < 0 ? 0 : row),
      m_width(width < 10 ? 10 : (width > 300 ? 300 : width)), m_height(height < 3 ? 3 : (height > 200 ? 200 : height))
{
}

AppDyna::~AppDyna()
{
    // Closing here, while this class's part of the object still exists, lets HandleMessage see the
    // window's last messages. The base destructor then finds no window left.
    Close();
}

int AppDyna::AddText(int column, int row, const char* text, int width)
{
    Line line{column < 0 ? 0 : column, row < 0 ? 0 : row, width < 0 ? 0 : width, text ? text : ""};
    // Lines are only ever appended, so the index handed back stays valid for the object's whole
    // life.
    m_lines.push_back(line);
    if (GetHwnd())
        MakeControls();
    return int(m_lines.size()) - 1;
}

int AppDyna::SetText(int index, const char* text)
{
    if (index < 0 || index >= int(m_lines.size()))
        return -1;
    m_lines[size_t(index)].text = text ? text : "";
    if (HWND w = m_lines[size_t(index)].window) {
        SetWindowTextA(w, m_lines[size_t(index)].text.c_str());
        // Painting at once makes the new text visible even if the program is busy and does not
        // pump messages for a while.
        UpdateWindow(w);
    }
    return 0;
}

std::string AppDyna::GetLineText(int index) const
{
    if (index < 0 || index >= int(m_lines.size()))
        return std::string();
    return m_lines[size_t(index)].text;
}

int AppDyna::AddButton(const DynaItem& item, int column, int row)
{
    Button button{item, column < 0 ? 0 : column, row < 0 ? 0 : row};
    m_buttons.push_back(button);
    if (GetHwnd())
        MakeControls();
    return int(m_buttons.size()) - 1;
}

HWND AppDyna::GetButton(int id) const
{
    // With duplicate ids the first button added is found. The answer is also null while the dialog
    // is not open.
    for (const auto& b : m_buttons)
        if (b.item.GetId() == id)
            return b.window;
    return nullptr;
}

void AppDyna::MakeControls()
{
    HWND window = GetHwnd();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    RECT client;
    GetClientRect(window, &client);
    for (auto& line : m_lines) {
        // Controls that already exist are passed over, which lets AddText and AddButton call this
        // again on an open dialog.
        if (line.window)
            continue;
        int x = line.column * m_cellWidth, y = line.row * m_cellHeight;
        // With width 0, a client area 400 pixels wide, column 2 and cells of 7 pixels, the line
        // gets 400 - 14 - 7 = 379 pixels, leaving one cell free at the right.
        int w = line.width > 0 ? line.width * m_cellWidth : client.right - x - m_cellWidth;
        line.window = CreateWindowExA(0, "STATIC", line.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, x,
                                      y, w > 0 ? w : 1, m_cellHeight, window, nullptr, instance, nullptr);
        SendMessageA(line.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Buttons in one column share the widest one's width; a button with another right below it
    // is one row high, so that a column of buttons in consecutive rows does not overlap.
    auto cellsOf = [](const Button& b) {
        // Four cells are added as padding, with ten as the minimum: "OK" gives 6 and so 10, while
        // a text of 15 characters gives 19.
        int cells = int(strlen(b.item.GetText())) + 4;
        return cells < 10 ? 10 : cells;
    };
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto& b = m_buttons[i];
        if (b.window)
            continue;
        int cells = cellsOf(b);
        bool stacked = false;
        for (const auto& other : m_buttons) {
            if (other.column != b.column)
                continue;
            if (cellsOf(other) > cells)
                cells = cellsOf(other);
            if (other.row == b.row + 1)
                stacked = true;
        }
        // With cells 16 pixels high a free-standing button is 24 high, and a stacked one is 16 and
        // ends where the next row starts.
        int height = stacked ? m_cellHeight : m_cellHeight + m_cellHeight / 2;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // The control id carries the button's position, so the third button gets 0x7002.
        // HandleMessage reverses this to find the record.
        b.window = CreateWindowExA(0, "BUTTON", b.item.GetText(), style, b.column * m_cellWidth, b.row * m_cellHeight,
                                   cells * m_cellWidth, height, window,
                                   reinterpret_cast<HMENU>(INT_PTR(kButtonBase + int(i))), instance, nullptr);
        SendMessageA(b.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

int AppDyna::Open(HWND owner)
{
    if (GetHwnd())
        return 0;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterObjectClass(instance, kDynaClass, 0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return -1;
    if (!owner)
        owner = ApplicationManager::mainwin;
    // An owner that belongs to another thread would tie the two threads' input together, so it is
    // dropped and the dialog is placed relative to the screen.
    if (owner && GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
        owner = nullptr;
    HDC dc = GetDC(nullptr);
    // The font measured is the one MakeControls gives to the controls, so cells and text agree.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    m_cellWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
    m_cellHeight = tm.tmHeight > 0 ? tm.tmHeight + 3 : 16;
    POINT origin = {0, 0};
    if (owner)
        ClientToScreen(owner, &origin);
    RECT frame = {0, 0, m_width * m_cellWidth, m_height * m_cellHeight};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The cell size describes the client area, so the frame is enlarged by the caption and borders
    // around it.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    // Both states are reset before the window exists, so the result of an earlier run cannot end
    // the next Wait.
    m_result = -1;
    m_closed = false;
    HWND window = CreateObjectWindow(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kDynaClass, m_title.c_str(), style,
                                     origin.x + m_column * m_cellWidth, origin.y + m_row * m_cellHeight,
                                     frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance);
    if (!window)
        return -1;
    MakeControls();
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if (!m_buttons.empty() && m_buttons.front().window)
        SetFocus(m_buttons.front().window);
    return 0;
}

// The window stays open afterwards, and the result is reset so that Wait can be called again for
// the next button. Ids should be above 0: a negative one does not end the loop, and 0 looks the
// same as a closed window.
int AppDyna::Wait()
{
    MSG msg;
    while (GetHwnd() && m_result < 0 && !m_closed) {
        int got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The quit is posted again so that the loop outside this one sees it too. An error
            // from GetMessageA also ends the wait.
            if (got == 0)
                PostQuitMessage(int(msg.wParam));
            break;
        }
        // The dialog gets the first look at each message, so Tab and Enter work on its buttons
        // before the framework's keys are tried.
        if (GetHwnd() && IsDialogMessageA(GetHwnd(), &msg))
            continue;
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    int result = m_result < 0 ? 0 : m_result;
    m_result = -1;
    return result;
}

int AppDyna::Run(HWND owner)
{
    if (Open(owner) != 0)
        return 0;
    // The owner is read back from the window because Open may have replaced or dropped the one
    // passed in.
    HWND ownerWindow = GetWindow(GetHwnd(), GW_OWNER);
    bool disabled = false;
    if (ownerWindow && IsWindowEnabled(ownerWindow)) {
        EnableWindow(ownerWindow, FALSE);
        disabled = true;
    }
    int result = Wait();
    // The owner must be enabled before the dialog is destroyed; otherwise Windows cannot activate
    // it and may bring another program's window to the front. An owner that was already disabled
    // is left so.
    if (disabled)
        EnableWindow(ownerWindow, TRUE);
    Close();
    return result;
}

void AppDyna::Close()
{
    HWND window = GetHwnd();
    // The child handles are forgotten first, since DestroyWindow takes the children along with the
    // window.
    for (auto& line : m_lines)
        line.window = nullptr;
    for (auto& b : m_buttons)
        b.window = nullptr;
    if (window)
        DestroyWindow(window);
}

void AppDyna::Press(int id)
{
    m_result = id;
}

LRESULT AppDyna::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        int index = LOWORD(wParam) - kButtonBase;
        if (index >= 0 && index < int(m_buttons.size())) {
            m_result = m_buttons[size_t(index)].item.GetId();
            return 0;
        }
        // A plain IDOK counts as a press of the first button, which is also the default one.
        if (LOWORD(wParam) == IDOK && !m_buttons.empty()) {
            m_result = m_buttons.front().item.GetId();
            return 0;
        }
        break;
    }
    // IsDialogMessage asks this on Enter, and the answer names the first button by its control id.
    case DM_GETDEFID: return m_buttons.empty() ? 0 : MAKELRESULT(kButtonBase, DC_HASDEFID);
    // Only a flag is set, so the window survives until Close and Wait can leave its loop normally
    // with result 0.
    case WM_CLOSE: m_closed = true; return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default: break;
    }
    return AppWindowObject::HandleMessage(hwnd, message, wParam, lParam);
}
