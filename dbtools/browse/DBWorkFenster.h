#pragma once
// DBWorkFenster: the script engine's command and debug window (class "DBWORK"): an output
// area, a splitter and an input line, the IOContext of the scripts the framework runs in it.
//
// The framework makes the object with createdbworkwindow and uses it as the IOContext of its
// script contexts; the window opens at the first Interactive, Input or Output. Interactive
// starts a console: each Enter runs the typed text (followed by "\nquit\n") in the
// interactive context; the window owns that context and parser from then on. The engine's
// hooks drive the debugger: PreExecute stops before a command with a breakpoint, a stop-once
// mark, a global breakpoint that holds, or while tracing, and waits in the Trace dialog
// (EnterTraceMode) while the window and its dialogs go on working.
//
// Everything runs on the thread that made the window; re-entrance is by nested message
// loops (Input, EnterTraceMode, and one message per command in PreExecute). The object is
// destroyed by the framework, or by itself when an idle interactive window closes or a typed
// line runs `exit`; with "quit on destroy" it then posts the quit message.
//
// Output: lines of 80 characters, the pending line, TAB, CR/LF and the line limit as
// OutputLines says; with an output file set, the text goes there instead (CR LF line ends).
#include "AusdruckList.h"
#include "IOContext.h"
#include "OutputLines.h"
#include "TabscopeModule.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

class Ausdruck;
class Command;
class DBParser;
class EvalContext;
struct ListingLine;

class TABSCOPE_API DBWorkFenster : public IOContext {
public:
    DBWorkFenster(HINSTANCE module, int iconId, int menuId, unsigned char interactiveAllowed,
                  unsigned char quitOnDestroy);
    ~DBWorkFenster() override;
    DBWorkFenster(const DBWorkFenster&) = delete;
    DBWorkFenster& operator=(const DBWorkFenster&) = delete;

    // ---- IOContext, in the engine's order (ErrorOutputoff, ForbidTrace, OutputToFile and
    // MessageHandling are IOContext's own: they keep the value and answer the previous one)
    void OutputError(const char* text) override;
    void Output(const char* text) override;
    int Input(std::string& line) override;
    void PreExecute(Command* command) override;
    ExecuteReturn AfterExecute(Command* command, ExecuteReturn result) override;
    void TraceOn() override;
    void TraceOff() override;
    void StoreStackCommand(Command* block) override;
    void ReStoreStackCommand() override;
    short SetInteractive(short on) override;
    void Flush() override;
    void* WindowHandle() override { return m_main; }
    intptr_t HandleMessages(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) override;

    // 1 when the console runs; 0 when interactive use is not allowed or the window cannot open.
    int Interactive(EvalContext* context, DBParser* parser);
    void SetDebugEc(EvalContext* context, DBParser* parser);
    // Stops before command until a Trace button lets the engine go on.
    void EnterTraceMode(Command* command);

    static LRESULT CALLBACK WindowFunc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowFuncDlg(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EditFuncShow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EditFuncInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // For tests and the dialogs.
    HWND GetOutputControl() const { return m_output; }
    HWND GetInputControl() const { return m_input; }
    HWND GetTraceDialog() const { return m_traceDialog; }
    HWND GetSymbolsDialog() const { return m_symbolsDialog; }
    HWND GetExpressionsDialog() const { return m_expressionsDialog; }
    HWND GetBreakpointsDialog() const { return m_breakpointsDialog; }
    int GetLineLimit() const { return m_lines.GetLineLimit(); }
    bool IsExecuting() const { return m_executing; }

    static constexpr int ObjectOffset = sizeof(LONG_PTR);       // in "DBWORK"'s extra bytes
    static constexpr int DialogObjectOffset = DLGWINDOWEXTRA;   // in "DBWORKDIALOG"'s

    static int isregistered;
    static WNDPROC oldeditfunc;

private:
    friend class DebugDialogs;
    int OpenWindow();
    void Layout();
    void MakeFont();
    void DeleteFont();
    void SubmitLine();
    void RunTypedLine(std::string text);
    void OnCommand(int command);
    void OnMouse(UINT message, int x, int y);
    void ChooseNewFont();
    void OpenModeless(HWND& slot, int dialogId, DLGPROC procedure);
    HWND OpenDialog(int dialogId, DLGPROC procedure, const std::string& name);
    void DestroyDialogs();
    bool IsWaiting() const { return m_waits > 0; }

    bool m_inputAwaited = false;
    bool m_lineEntered = false;
    std::string m_enteredLine;
    bool m_windowOpen = false;
    HINSTANCE m_module;
    int m_iconId;
    int m_menuId;
    bool m_interactiveAllowed;
    bool m_quitOnDestroy;
    bool m_executing = false;
    LOGFONTA* m_fontDescription = nullptr;
    HFONT m_font = nullptr;
    float m_splitterRatio = 0.75f;
    EvalContext* m_interactiveContext = nullptr;
    DBParser* m_interactiveParser = nullptr;
    EvalContext* m_debugContext = nullptr;
    DBParser* m_debugParser = nullptr;
    std::string m_nameForNewDialog;
    HWND m_symbolsDialog = nullptr;
    int m_symbolsView = 0;
    UINT_PTR m_symbolsTimer = 0;
    HWND m_expressionsDialog = nullptr;
    bool m_traceOn = false;
    bool m_continue = false;
    HWND m_traceDialog = nullptr;
    Command* m_currentCommand = nullptr;
    Command* m_listedBlock = nullptr;
    ListingLine* m_traceListing = nullptr;   // head of the Trace dialog's listing
    std::vector<Command*> m_commandStack;
    OutputLines m_lines;
    bool m_abort = false;
    HWND m_breakpointsDialog = nullptr;
    AusdruckList m_globalBreakpoints;
    Ausdruck* m_newExpressionBreakpoint = nullptr;
    HWND m_main = nullptr;
    HWND m_output = nullptr;
    HWND m_input = nullptr;
    HWND m_splitter = nullptr;
    int m_waits = 0;                 // Input and EnterTraceMode waiting
    std::set<HWND> m_otherDialogs;   // Variabledisplay and Procedure dialogs
};
