/*
 * Runs a command window with a read-only output pane above an input pane, and lets a script engine
 * print, read lines and stop for debugging through it. Enter in the input pane reaches SubmitLine,
 * which either ends a waiting Input call or parses the text as a typed command. Printed text goes
 * through Output into the line buffer and the output control, which stays unpainted until Flush.
 * The engine calls PreExecute and AfterExecute around commands, and a breakpoint holds it in a
 * nested message loop until the Trace dialog lets it go on. OpenWindow must succeed before the
 * panes are used, so the entry points call it themselves.
 */
#include "DBWorkFenster.h"

#include "DebugDialogs.h"
#include "DebugViews.h"
#include "TabscopeResources.h"

#include "Command.h"
#include "DBParser.h"
#include "EvalContext.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>

using tabscope::Host;

int DBWorkFenster::isregistered = 0;
WNDPROC DBWorkFenster::oldeditfunc = nullptr;

namespace {

const char* const kClass = "DBWORK";
const char* const kDialogClass = "DBWORKDIALOG";
const char* const kFrozen = "TabscopeFrozen";
constexpr int kSplitterHeight = 3;
constexpr UINT kToolTipRequest = 2027;
constexpr UINT kToolbarClick = 2028;

// Ties a toolbar button to its tooltip and to the menu command it stands for; HandleMessages
// searches this table for both toolbar messages.
struct ToolEntry {
    int button;
    const char* tip;
    int command;
};
const ToolEntry kTools[] = {
    {TB_DW_TRACE, "Trace", CMD_DW_TRACEON},
    {TB_DW_CANCEL, "Cancel", CMD_DW_CANCEL},
    {TB_DW_EXPRESSIONS, "Expressions", CMD_DW_EXPRESSIONS},
    {TB_DW_PROCEDURE, "Procedure", CMD_DW_PROCEDURE},
};

// The first entry is only a separator. The count of 5 passed to CreateWindowAppl in OpenWindow
// must follow this array's size.
const TBBUTTON kButtons[] = {
    {0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, 0},
    {21, TB_DW_TRACE, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
    {18, TB_DW_CANCEL, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
    {17, TB_DW_EXPRESSIONS, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
    {63, TB_DW_PROCEDURE, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
};

// The output control's text as lines (it shows CR LF line ends; its own wrapping of long
// lines does not count). The text is read once, changed here, and written back into the
// control in one piece by Apply (one reformatting of the control per Output, not per line).
class EditOutputSurface : public OutputSurface {
public:
    // The buffer has one extra character because GetWindowTextA also writes a terminating zero;
    // the text is then cut to the length really copied, or to nothing when the call returns 0.
    explicit EditOutputSurface(HWND edit) : m_edit(edit)
    {
        int length = GetWindowTextLengthA(m_edit);
        m_text.assign(size_t(length) + 1, '\0');
        int got = GetWindowTextA(m_edit, m_text.data(), length + 1);
        m_text.resize(size_t(got > 0 ? got : 0));
    }

    // Counts line ends plus one, so an empty control has 1 line, and "a" followed by CR LF has 2,
    // the second being empty.
    int LineCount() override
    {
        int lines = 1;
        for (size_t at = m_text.find("\r\n"); at != std::string::npos; at = m_text.find("\r\n", at + 2))
            ++lines;
        return lines;
    }
    std::string LastLine() override { return m_text.substr(LastLineStart()); }
    void ReplaceLastLine(const std::string& line) override
    {
        m_text.replace(LastLineStart(), std::string::npos, line);
        m_changed = true;
    }
    // Stops at the last line end, so the last line survives even when count is too large: with
    // three lines a, b and c, a count of 2 and a count of 5 both leave just c.
    void DeleteFirstLines(int count) override
    {
        size_t at = 0;
        for (int i = 0; i < count; ++i) {
            size_t next = m_text.find("\r\n", at);
            if (next == std::string::npos)
                break;
            at = next + 2;
        }
        m_text.erase(0, at);
        m_changed = true;
    }
    // Writes the changed text into the control.
    void Apply()
    {
        if (m_changed)
            SetWindowTextA(m_edit, m_text.c_str());
        m_changed = false;
    }

private:
    // Returns the position just behind the last CR LF, or 0 when the text is a single line. Text
    // ending in CR LF therefore has an empty last line, and a replacement there appends.
    size_t LastLineStart() const
    {
        size_t at = m_text.rfind("\r\n");
        return at == std::string::npos ? 0 : at + 2;
    }
    HWND m_edit;
    std::string m_text;
    bool m_changed = false;
};

std::string WindowText(HWND window)
{
    int length = GetWindowTextLengthA(window);
    std::string text(size_t(length) + 1, '\0');
    int got = GetWindowTextA(window, text.data(), length + 1);
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// CR LF from a multi-line edit become the LF of the script texts.
std::string ScriptLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// Edits an int owned by the caller, whose address comes in lParam. The pointer stays valid because
// DialogBoxParamA returns only after the dialog has ended.
INT_PTR CALLBACK LinesDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Kept in the dialog's user slot because WM_COMMAND arrives without the creation
        // parameter.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* limit = reinterpret_cast<int*>(lParam);
        SendDlgItemMessageA(dialog, IDC_LI_COUNT, EM_LIMITTEXT, 6, 0);
        SetDlgItemTextA(dialog, IDC_LI_COUNT, std::to_string(*limit).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* limit = reinterpret_cast<int*>(GetWindowLongPtrA(dialog, DWLP_USER));
            char text[50] = {};
            GetDlgItemTextA(dialog, IDC_LI_COUNT, text, sizeof text);
            *limit = std::atoi(text);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}   // namespace

DBWorkFenster::DBWorkFenster(HINSTANCE module, int iconId, int menuId, unsigned char interactiveAllowed,
                             unsigned char quitOnDestroy)
    : m_module(module), m_iconId(iconId), m_menuId(menuId), m_interactiveAllowed(interactiveAllowed != 0),
      m_quitOnDestroy(quitOnDestroy != 0)
{
    m_messages = 1;
}

DBWorkFenster::~DBWorkFenster()
{
    // The dialogs were created with this object as their parameter, so they go first, while its
    // members are still usable.
    DestroyDialogs();
    if (m_main) {
        SetWindowLongPtrA(m_main, ObjectOffset, 0);   // the window's last messages find no object
        m_windowOpen = false;
        Host().DestroyWindowAppl(m_main);
        m_main = m_output = m_input = m_splitter = nullptr;
    }
    for (HWND* child : {&m_output, &m_input, &m_splitter}) {
        if (*child && IsWindow(*child))
            DestroyWindow(*child);
        *child = nullptr;
    }
    // With the object pointer already cleared, WM_NCDESTROY no longer reaches HandleMessages, so
    // the font has to be released here.
    DeleteFont();
    // Once Interactive has been entered, the window owns the parser and context it was given. The
    // context is detached from this object before both are deleted.
    if (m_interactive) {
        if (m_interactiveContext)
            m_interactiveContext->SetIOContext(nullptr);
        delete m_interactiveParser;
        delete m_interactiveContext;
    }
    // The debug context is not owned: it is only detached, and only if it still points at this
    // object and not at another IOContext.
    if (m_debugContext && m_debugContext->GetIOContext() == this)
        m_debugContext->SetIOContext(nullptr);
    delete m_newExpressionBreakpoint;
    if (m_quitOnDestroy)
        PostQuitMessage(0);
}

// ---- the window -------------------------------------------------------------------------

int DBWorkFenster::OpenWindow()
{
    // Repeated calls are cheap and return 1, which lets Output, Input and Interactive open the
    // window on demand.
    if (m_windowOpen)
        return 1;
    // The classes are registered once per process for all objects. A class that already exists
    // counts as success, since another module may have registered the same name.
    if (!isregistered) {
        WNDCLASSEXA main = {};
        main.cbSize = sizeof main;
        main.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        main.lpfnWndProc = &WindowFunc;
        // Extra window bytes hold the object pointer that WindowFunc reads back at ObjectOffset.
        main.cbWndExtra = 2 * sizeof(LONG_PTR);
        main.hInstance = HINSTANCE(Host().GetSystemDll());
        main.hIcon = LoadIconA(m_module, MAKEINTRESOURCEA(m_iconId));
        main.hCursor = LoadCursor(nullptr, IDC_ARROW);
        main.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        main.lpszClassName = kClass;
        WNDCLASSEXA dialog = {};
        dialog.cbSize = sizeof dialog;
        dialog.style = CS_GLOBALCLASS;
        dialog.lpfnWndProc = &WindowFuncDlg;
        // DefDlgProcA keeps its own data in the first DLGWINDOWEXTRA bytes, so a class that uses
        // it must reserve them; the additional slot comes after.
        dialog.cbWndExtra = DLGWINDOWEXTRA + sizeof(LONG_PTR);
        dialog.hInstance = m_module;
        dialog.hIcon = main.hIcon;
        dialog.hCursor = main.hCursor;
        dialog.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        dialog.lpszClassName = kDialogClass;
        bool ok = (RegisterClassExA(&main) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) &&
                  (RegisterClassExA(&dialog) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
        if (!ok && !isregistered) {
            MessageBoxA(nullptr, "Couldn't create windowclass!", "DBWORK", MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        isregistered = 1;
    }
    HMENU menu = LoadMenuA(m_module, MAKEINTRESOURCEA(m_menuId));
    // Shown only once its panes exist: anyone who finds the visible window finds them too.
    m_main = HWND(Host().CreateWindowAppl(kClass, "DBWORK-Command Window", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, menu,
                                          Host().GetSystemDll(), this, kButtons, 5));
    HINSTANCE instance = HINSTANCE(Host().GetSystemDll());
    if (m_main) {
        DWORD child = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE;
        m_output = CreateWindowExA(0, "EDIT", "", child | ES_READONLY, 0, 0, 0, 0, m_main, HMENU(IDC_DW_OUTPUT),
                                   instance, nullptr);
        m_input = CreateWindowExA(0, "EDIT", "", child, 0, 0, 0, 0, m_main, HMENU(IDC_DW_INPUT), instance, nullptr);
        m_splitter = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_GRAYRECT, 0, 0, 0, 0,
                                     m_main, HMENU(IDC_DW_SPLITTER), instance, nullptr);
    }
    if (!m_main || !m_output || !m_input || !m_splitter) {
        MessageBoxA(nullptr, "Couldn't create window!", "DBWORK", MB_OK | MB_ICONEXCLAMATION);
        if (m_main) {
            // Clearing the pointer first keeps the messages sent during destruction away from this
            // half-built object.
            SetWindowLongPtrA(m_main, ObjectOffset, 0);
            Host().DestroyWindowAppl(m_main);
        }
        m_main = m_output = m_input = m_splitter = nullptr;
        return 0;
    }
    // Both panes are of the EDIT class and share one original procedure, so the value saved from
    // the output pane also serves the input pane.
    oldeditfunc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(m_output, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditFuncShow)));
    SetWindowLongPtrA(m_input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditFuncInput));
    // For a multi-line edit a limit of 0 means the largest possible one; otherwise long output
    // would hit the control's default limit.
    SendMessageA(m_output, EM_SETLIMITTEXT, 0, 0);
    for (HWND w : {m_main, m_output, m_input, m_splitter})
        ShowWindow(w, SW_SHOW);
    // The width differs by one from the 400 asked for at creation, so this is a real size change
    // and not a call without effect.
    SetWindowPos(m_main, nullptr, 0, 0, 399, 300, SWP_NOMOVE | SWP_NOZORDER);
    m_windowOpen = true;
    Layout();
    return 1;
}

// Splits the client area by m_splitterRatio. With a height of 200 and a ratio of 0.75 the output
// takes rows 0 to 149, the splitter 150 to 152, and the input the 47 rows from 153.
void DBWorkFenster::Layout()
{
    // WM_SIZE can arrive while the main window is being created, before the panes exist.
    if (!m_main || !m_output)
        return;
    RECT client;
    GetClientRect(m_main, &client);
    int w = client.right, h = client.bottom;
    int t = int(short(int(float(h) * m_splitterRatio)));
    MoveWindow(m_output, 0, 0, w, t, TRUE);
    MoveWindow(m_splitter, 0, t, w, kSplitterHeight, TRUE);
    MoveWindow(m_input, 0, t + kSplitterHeight, w, h - t - kSplitterHeight, TRUE);
    SendMessageA(m_output, WM_SETFONT, WPARAM(m_font), TRUE);
    SendMessageA(m_input, WM_SETFONT, WPARAM(m_font), TRUE);
}

// Fills in only what is missing, so a second call keeps a description chosen by the user. The
// negative height asks for character height, not cell height.
void DBWorkFenster::MakeFont()
{
    if (!m_fontDescription) {
        m_fontDescription = new LOGFONTA{};
        m_fontDescription->lfHeight = -11;
        m_fontDescription->lfWeight = FW_NORMAL;
        m_fontDescription->lfCharSet = DEFAULT_CHARSET;
        m_fontDescription->lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lstrcpynA(m_fontDescription->lfFaceName, "Courier New", LF_FACESIZE);
    }
    if (!m_font)
        m_font = CreateFontIndirectA(m_fontDescription);
}

// Leaves both pointers null, so it can run from WM_NCDESTROY and again from the destructor.
void DBWorkFenster::DeleteFont()
{
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
    delete m_fontDescription;
    m_fontDescription = nullptr;
}

void DBWorkFenster::ChooseNewFont()
{
    if (!m_fontDescription)
        MakeFont();
    // The font dialog works on a copy, so cancelling it leaves the current description and font
    // untouched.
    LOGFONTA copy = *m_fontDescription;
    CHOOSEFONTA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_main;
    choose.lpLogFont = &copy;
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    choose.nFontType = SCREEN_FONTTYPE;
    if (!ChooseFontA(&choose))
        return;
    *m_fontDescription = copy;
    if (m_font)
        DeleteObject(m_font);
    m_font = CreateFontIndirectA(m_fontDescription);
    SendMessageA(m_output, WM_SETFONT, WPARAM(m_font), TRUE);
    SendMessageA(m_input, WM_SETFONT, WPARAM(m_font), TRUE);
}

// ---- output and input -------------------------------------------------------------------

void DBWorkFenster::OutputError(const char* text)
{
    if (m_errorOff)
        return;
    Output(text);
    Output("\n\r");
}

// Sends text either to the open file or to the output pane, never to both. The window is opened
// even when a file takes the text.
void DBWorkFenster::Output(const char* text)
{
    if (!OpenWindow())
        return;
    if (m_file) {
        std::string converted = FileOutputText(text);
        std::fwrite(converted.data(), 1, converted.size(), m_file);
        return;
    }
    // Stops painting before the text changes. Only Flush lifts this, so several Output calls in a
    // row are drawn once and without flicker.
    SendMessageA(m_output, DW_FREEZEOUTPUT, 1, 0);
    if (!text || !*text)
        return;
    EditOutputSurface surface(m_output);
    // A true result from the line buffer triggers a Flush; otherwise the text waits unpainted for
    // a later Output or an explicit Flush.
    bool finished = m_lines.Write(surface, text);
    surface.Apply();
    if (finished)
        Flush();
}

// Hands the line buffer's rest to the control, scrolls to the last line and turns painting back
// on. Called by Input and after prompts, so that the user sees everything printed so far.
void DBWorkFenster::Flush()
{
    if (!m_output)
        return;
    EditOutputSurface surface(m_output);
    m_lines.Flush(surface);
    surface.Apply();
    // Puts the caret at the start of the last line: 120 characters with a last line of 5 give 115.
    // The start is used, not the end, so that a long line does not scroll the pane sideways.
    int caret = GetWindowTextLengthA(m_output) - int(surface.LastLine().size());
    SendMessageA(m_output, EM_SETSEL, WPARAM(caret), LPARAM(caret));
    SendMessageA(m_output, EM_SCROLLCARET, 0, 0);
    // Painting resumes only after scrolling, and the whole pane is then invalidated because paint
    // requests in the frozen state drew nothing.
    SendMessageA(m_output, DW_FREEZEOUTPUT, 0, 0);
    InvalidateRect(m_output, nullptr, FALSE);
    UpdateWindow(m_output);
}

// Waits in a nested message loop until SubmitLine delivers a line. Returns 0 with the line, 0 with
// an empty line after an abort or when no window could be opened, and -1 when the loop ended
// without either.
int DBWorkFenster::Input(std::string& line)
{
    line.clear();
    if (!OpenWindow())
        return 0;
    // Shows pending output first, such as the question the user is about to answer.
    Flush();
    m_lineEntered = false;
    m_enteredLine.clear();
    m_inputAwaited = true;
    // A counter and not a flag, because a trace stop can wait inside another wait.
    ++m_waits;
    bool running = tabscope::RunMessagesUntil([this] { return m_lineEntered || m_abort; });
    --m_waits;
    m_inputAwaited = false;
    if (m_abort)
        return 0;
    if (!running)
        return -1;
    line = m_enteredLine;
    m_enteredLine.clear();
    return 0;
}

// A waiting Input has priority over the interactive parser: while a program asks for data, the
// typed text is data and not a command.
void DBWorkFenster::SubmitLine()
{
    if (m_inputAwaited) {
        // Cleared at once, so a second Enter before the loop in Input ends cannot overwrite the
        // first line.
        m_inputAwaited = false;
        m_enteredLine = ScriptLineEnds(WindowText(m_input));
        SetWindowTextA(m_input, "");
        m_lineEntered = true;
        return;
    }
    if (m_interactive && !m_executing && m_interactiveParser) {
        std::string text = ScriptLineEnds(WindowText(m_input));
        SetWindowTextA(m_input, "");
        RunTypedLine(text);
        return;
    }
    // Reached when nothing can take the text, for example while a command runs without asking for
    // input. The text stays in the pane.
    Beep(10000, 1000);
}

// Echoes and parses one typed text. The parameter is a copy because the parser gets a writable
// buffer, which must live until lexendstringdo.
void DBWorkFenster::RunTypedLine(std::string text)
{
    // While this is set, SubmitLine starts no second parse, WM_CLOSE is refused, and the Cancel
    // command has an effect.
    m_executing = true;
    text += "\n";
    Output(text.c_str());
    // Added after the echo, so the closing quit is parsed but never shown.
    text += "quit\n";
    m_interactiveParser->lexstringdo(text.data(), long(text.size()));
    int answer = m_interactiveParser->yyparse();
    m_interactiveParser->lexendstringdo();
    Output("=>");
    Flush();
    m_executing = false;
    // A cancel applies to this one input only; left set, it would stop the next typed command at
    // once.
    m_abort = false;
    // Must stay the last step: no member may be used afterwards. SubmitLine and HandleMessages
    // return directly without touching the object.
    if (answer == 2)
        delete this;
}

// Takes over the context and parser when it returns 1; the destructor then deletes them. On a
// return of 0 neither was stored, and they remain the caller's.
int DBWorkFenster::Interactive(EvalContext* context, DBParser* parser)
{
    if (!m_interactiveAllowed || !OpenWindow())
        return 0;
    m_interactiveContext = context;
    m_interactiveParser = parser;
    m_inputAwaited = false;
    m_interactive = 1;
    Output("=>");
    Flush();
    return 1;
}

void DBWorkFenster::SetDebugEc(EvalContext* context, DBParser* parser)
{
    m_debugContext = context;
    m_debugParser = parser;
}

// ---- IOContext state --------------------------------------------------------------------

short DBWorkFenster::SetInteractive(short on)
{
    // The state is kept as an unsigned byte but handed back signed: after SetInteractive(-1) the
    // member holds 255, and the next call returns -1.
    short old = short(int8_t(m_interactive));
    m_interactive = short(on & 0xFF);
    return old;
}

void DBWorkFenster::TraceOn()
{
    m_traceOn = true;
}

void DBWorkFenster::TraceOff()
{
    // Acts as if Go had been pressed in the Trace dialog; without that dialog nothing happens.
    if (m_traceDialog)
        SendMessageA(m_traceDialog, WM_COMMAND, IDC_TR_GO, 0);
}

void DBWorkFenster::StoreStackCommand(Command* block)
{
    m_commandStack.push_back(block);
}

void DBWorkFenster::ReStoreStackCommand()
{
    if (m_commandStack.empty())
        return;
    Command* left = m_commandStack.back();
    m_commandStack.pop_back();
    // Only leaving the listed block empties the Trace listing: the debugger's own short runs
    // (a typed expression, Execute) leave blocks of their own while the engine stands still.
    if (m_traceDialog && left == m_listedBlock)
        DebugDialogs::ForgetTraceListing(*this);
}

// ---- the debugger's hooks -----------------------------------------------------------------

void DBWorkFenster::PreExecute(Command* command)
{
    MSG msg;
    // Without this the window would not react during a long script, and Cancel could not be
    // pressed. The first look leaves the message in the queue, so a WM_QUIT stays there for an
    // outer loop.
    if (m_messages && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT &&
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
        } else if (!msg.hwnd || IsWindow(msg.hwnd)) {
            if (!Host().AMTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    if (m_traceForbidden || !command)
        return;
    // Tracing is forbidden while the global breakpoints are evaluated, so commands run by that
    // evaluation return at the check above and do not stop or recurse.
    short old = ForbidTrace(1);
    bool hit = debugviews::GlobalBreakpointHolds(m_globalBreakpoints, m_debugContext);
    ForbidTrace(old);
    uint16_t flags = command->GetFlags();
    if (!m_traceForbidden &&
        ((flags & Command::FLAG_BREAKPOINT) || m_traceOn || (flags & Command::FLAG_STOP_ONCE) || hit)) {
        // Cleared before the stop, so that the mark works a single time, whichever condition
        // caused the stop.
        command->SetFlags(uint16_t(flags & ~Command::FLAG_STOP_ONCE));
        EnterTraceMode(command);
    }
    if (m_expressionsDialog)
        SendMessageA(m_expressionsDialog, DW_REFRESH, 0, 0);
}

// A stop-after mark becomes trace mode, so the engine halts at the next command it prepares. An
// abort replaces the command's own result with EXEC_STOP.
ExecuteReturn DBWorkFenster::AfterExecute(Command* command, ExecuteReturn result)
{
    if (command && (command->GetFlags() & Command::FLAG_STOP_AFTER)) {
        command->SetFlags(uint16_t(command->GetFlags() & ~Command::FLAG_STOP_AFTER));
        m_traceOn = true;
    }
    return m_abort ? EXEC_STOP : result;
}

// Holds the engine at the command: the dialog is opened or raised, told which command is next, and
// messages are run until m_continue is set.
void DBWorkFenster::EnterTraceMode(Command* command)
{
    m_traceOn = true;
    if (m_expressionsDialog)
        SendMessageA(m_expressionsDialog, DW_REFRESH, 0, 0);
    if (!m_traceDialog)
        OpenModeless(m_traceDialog, IDD_TRACE, &DebugDialogs::TraceProc);
    else
        SetWindowPos(m_traceDialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (m_traceDialog)
        SendMessageA(m_traceDialog, DW_REFRESH, 0, reinterpret_cast<LPARAM>(command));
    else
        return;   // no dialog: nothing could let the engine go on
    // Reset directly before the loop; a value left from the previous stop would end the wait
    // immediately.
    m_continue = false;
    ++m_waits;
    tabscope::RunMessagesUntil([this] { return m_continue; });
    --m_waits;
}

// ---- messages ---------------------------------------------------------------------------

void DBWorkFenster::OpenModeless(HWND& slot, int dialogId, DLGPROC procedure)
{
    if (slot) {
        SetWindowPos(slot, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    slot = CreateDialogParamA(m_module, MAKEINTRESOURCEA(dialogId), m_main, procedure, reinterpret_cast<LPARAM>(this));
    if (slot)
        ShowWindow(slot, SW_SHOW);
}

HWND DBWorkFenster::OpenDialog(int dialogId, DLGPROC procedure, const std::string& name)
{
    // CreateDialogParamA sends WM_INITDIALOG before it returns, so the name has to be set for just
    // the length of that call.
    m_nameForNewDialog = name;
    HWND dialog =
        CreateDialogParamA(m_module, MAKEINTRESOURCEA(dialogId), m_main, procedure, reinterpret_cast<LPARAM>(this));
    m_nameForNewDialog.clear();
    if (dialog) {
        m_otherDialogs.insert(dialog);
        ShowWindow(dialog, SW_SHOW);
    }
    return dialog;
}

void DBWorkFenster::DestroyDialogs()
{
    std::set<HWND> others;
    // The set is emptied before the loop, so a dialog that changes m_otherDialogs while being
    // destroyed cannot disturb the iteration.
    others.swap(m_otherDialogs);
    for (HWND dialog : others)
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    for (HWND* dialog : {&m_symbolsDialog, &m_expressionsDialog, &m_traceDialog, &m_breakpointsDialog}) {
        HWND window = *dialog;
        *dialog = nullptr;
        if (window && IsWindow(window))
            DestroyWindow(window);
    }
    DebugDialogs::ForgetTraceListing(*this);
}

void DBWorkFenster::OnCommand(int command)
{
    switch (command) {
    case CMD_DW_FONT: ChooseNewFont(); break;
    case CMD_DW_SYMBOLS: OpenModeless(m_symbolsDialog, IDD_SYMBOLS, &DebugDialogs::SymbolsProc); break;
    case CMD_DW_VARIABLES: OpenDialog(IDD_VARIABLE, &DebugDialogs::VariableProc, std::string()); break;
    case CMD_DW_EXPRESSIONS: OpenModeless(m_expressionsDialog, IDD_WATCH, &DebugDialogs::WatchProc); break;
    case CMD_DW_PROCEDURE: OpenDialog(IDD_PROCEDURE, &DebugDialogs::ProcedureProc, std::string()); break;
    case CMD_DW_TRACEON: m_traceOn = true; break;
    case CMD_DW_LINES: {
        // The dialog edits a local copy, which reaches the line buffer only on OK.
        int limit = m_lines.GetLineLimit();
        if (DialogBoxParamA(m_module, MAKEINTRESOURCEA(IDD_LINES), m_main, &LinesDialog,
                            reinterpret_cast<LPARAM>(&limit)) == IDOK)
            m_lines.SetLineLimit(limit);
        break;
    }
    case CMD_DW_CANCEL:
        // Ignored while no typed command runs; otherwise the flag would linger and stop the next
        // one.
        if (m_executing)
            m_abort = true;
        break;
    case CMD_DW_GLOBALBREAKS:
        OpenModeless(m_breakpointsDialog, IDD_GLOBALBREAKS, &DebugDialogs::GlobalBreakProc);
        break;
    }
}

// Drags the splitter. A STATIC control without SS_NOTIFY lets mouse hits through to its parent, so
// the main window gets these messages.
void DBWorkFenster::OnMouse(UINT message, int x, int y)
{
    RECT client;
    GetClientRect(m_main, &client);
    int w = client.right, h = client.bottom;
    bool inside = x > 0 && x < w && y > 0 && y < h;
    SetCursor(LoadCursor(nullptr, IDC_SIZENS));
    if (message == WM_LBUTTONDOWN) {
        // Capture keeps the moves coming when the pointer leaves the window, and marks a drag as
        // going on for the later messages.
        SetCapture(m_main);
    } else if (message == WM_MOUSEMOVE) {
        if (GetCapture() == m_main && inside)
            MoveWindow(m_splitter, 0, y, w, kSplitterHeight, TRUE);
    } else if (message == WM_LBUTTONUP && GetCapture() == m_main) {
        // Releasing at y 150 in a height of 200 gives a ratio of 0.75. Outside the client area the
        // old ratio stays, and Layout moves the splitter back.
        if (inside)
            m_splitterRatio = float(y) / float(h);
        Layout();
        ReleaseCapture();
    }
}

intptr_t DBWorkFenster::HandleMessages(void* windowHandle, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    HWND window = HWND(windowHandle);
    switch (message) {
    case WM_NCCREATE: MakeFont(); break;
    case WM_NCDESTROY: DeleteFont(); break;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            Layout();
        break;
    case WM_SETFOCUS:
        if (m_input)
            SetFocus(m_input);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    // The casts to short keep the sign: during capture the coordinates can be negative.
    case WM_LBUTTONUP: OnMouse(message, short(LOWORD(lParam)), short(HIWORD(lParam))); return 0;
    case DW_SUBMITLINE: SubmitLine(); return 0;
    case WM_COMMAND:
        // Accepts menu commands and plain clicks; notifications from the edit panes carry both a
        // window handle and a nonzero code, and are passed over.
        if (lParam == 0 || HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        break;
    case WM_CLOSE:
        // Closing is allowed only in interactive mode with nothing running or waiting, since
        // deleting the object would pull it from under the engine's active calls.
        if (m_interactive && !m_executing && !IsWaiting()) {
            delete this;
            return 1;
        }
        MessageBoxA(m_main, "A program is executing!", "Can't close window!", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    case kToolTipRequest: {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        for (const ToolEntry& tool : kTools)
            if (tool.button == int(wParam) && info)
                lstrcpynA(info->szText, tool.tip, int(sizeof info->szText));
        return 0;
    }
    case kToolbarClick:
        for (const ToolEntry& tool : kTools)
            if (tool.button == int(wParam))
                return SendMessageA(window, WM_COMMAND, WPARAM(tool.command), 0);
        return 0;
    }
    return Host().DefWindowProcAppl(window, message, wParam, lParam);
}

LRESULT CALLBACK DBWorkFenster::WindowFunc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stores the object at the first chance and sets m_main already here, because messages arrive
    // before CreateWindowAppl returns. Earlier messages find no object and get the default
    // handling.
    if (message == WM_NCCREATE) {
        auto* object = static_cast<DBWorkFenster*>(tabscope::CreationParam(lParam));
        SetWindowLongPtrA(window, ObjectOffset, reinterpret_cast<LONG_PTR>(object));
        if (object)
            object->m_main = window;
    }
    auto* object = reinterpret_cast<DBWorkFenster*>(GetWindowLongPtrA(window, ObjectOffset));
    if (!object)
        return Host().DefWindowProcAppl(window, message, wParam, lParam);
    return object->HandleMessages(window, message, wParam, lParam);
}

LRESULT CALLBACK DBWorkFenster::WindowFuncDlg(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK DBWorkFenster::EditFuncShow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == DW_FREEZEOUTPUT) {
        if (wParam)
            SetPropA(window, kFrozen, HANDLE(1));
        else
            RemovePropA(window, kFrozen);
        return 0;
    }
    // Window properties must be removed before the window is gone.
    if (message == WM_NCDESTROY)
        RemovePropA(window, kFrozen);
    if (GetPropA(window, kFrozen)) {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            // An empty BeginPaint and EndPaint pair marks the area as painted; without it Windows
            // would send WM_PAINT again and again.
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        if (message == WM_ERASEBKGND)
            return 1;
    }
    return CallWindowProcA(oldeditfunc, window, message, wParam, lParam);
}

LRESULT CALLBACK DBWorkFenster::EditFuncInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // GetKeyState is negative while a key is down, so only a plain Enter submits. With Shift it
    // goes on to the edit control, which allows several lines.
    if (message == WM_CHAR && wParam == VK_RETURN && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
        SendMessageA(GetParent(window), DW_SUBMITLINE, 0, 0);
        return 0;
    }
    return CallWindowProcA(oldeditfunc, window, message, wParam, lParam);
}
