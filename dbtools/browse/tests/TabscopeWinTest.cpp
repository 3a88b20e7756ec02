// tabscope.dll under Wine, loaded by name through the framework's loader and driven with
// messages in real windows: the command window, its debugger dialogs, the table browse
// window and the dBASE browse window.
#include "BrowseTestDatabase.h"
#include "WinTestSupport.h"

#include "BrowseWin.h"
#include "BrowseWinDbf.h"
#include "DBWorkFenster.h"
#include "TabscopeLibrary.h"
#include "TabscopeResources.h"

#include "ApplicationManager.h"
#include "Command.h"
#include "DbaseTransfer.h"
#include "DBParser.h"
#include "EvalContextFunc.h"
#include "File.h"
#include "FileDBASE.h"
#include "Select.h"
#include "SysGridProtocol.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace wintest;

namespace {

// Loads the library once and tests its windows from outside: each test makes a window through the
// export table, sends it messages and reads back control texts, variables, database rows or file
// bytes. A script that stops or a modal dialog keeps the sending call from returning, so such
// tests first hand a callback to Every, which acts while that call is still running. The callback
// returns false to be called again and true when it is done, and leaves its findings in captured
// locals that are checked afterwards. The console tests work on script lines and the debugger, the
// browse tests on grid cells and the records behind them.
const TabscopeLibrary::Exports* g_library = nullptr;
std::unique_ptr<ApplicationManager> g_manager;

class TabscopeWin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The manager is made once for the suite and before the first load; the DLL folder is
        // added to the search path because the library is loaded by its bare name.
        g_manager = std::make_unique<ApplicationManager>("TabscopeTest", 0);
        SetDllDirectoryA(WindowsPath(TABSCOPE_DLL_DIR).c_str());
    }
    static void TearDownTestSuite() { g_manager.reset(); }
    void SetUp() override
    {
        std::string error;
        // Runs before each test, but only the first call has to load anything. A failed assertion
        // here keeps the test body from running with a null export table.
        g_library = TabscopeLibrary::Load(error);
        ASSERT_NE(g_library, nullptr) << error;
    }
};

// A console made as the framework makes it: the window owns the context and parser.
struct Console {
    explicit Console(unsigned char interactive = 1)
    {
        window = g_library->createdbworkwindow(interactive, 0);
        context = new EvalContextFunc("tabscope test", 1000, ScriptRights::Full);
        parser = new DBParser(context);
        context->SetIOContext(window);
        context->SetInteractive(1);
        // The window gets the context and parser before Interactive opens it, and the context
        // already has the window as its output, so the first prompt can be shown.
        g_library->SetDebugEc(window, context, parser);
        opened = g_library->Interactive(window, context, parser) == 1;
        main = HWND(window->WindowHandle());
    }
    ~Console()
    {
        // Several tests close the window by WM_CLOSE or `exit`, which destroys the object as well;
        // the handle tells whether it still exists, so it is not deleted twice. The context and
        // parser are not deleted here because they belong to the window.
        if (main && IsWindow(main))
            delete window;   // still open: the framework destroys it
    }
    std::string Output() { return Text(window->GetOutputControl()); }
    void TypeLine(const std::string& line)
    {
        // Replaces whatever the input control holds. The submit is sent and not posted, so the
        // script has run when this returns and the output can be read at once. Anything that must
        // happen during the run has to be set up with Every beforehand.
        SetWindowTextA(window->GetInputControl(), line.c_str());
        Send(main, DW_SUBMITLINE);
    }
    DBWorkFenster* window;
    EvalContextFunc* context;
    DBParser* parser;
    HWND main = nullptr;
    bool opened = false;
};

TEST_F(TabscopeWin, TheLibraryIsLoadedByNameWithItsExports)
{
    EXPECT_NE(GetModuleHandleA("tabscope.dll"), nullptr);
    // Looked up by plain name, so an export under a decorated C++ name would fail here.
    for (const char* name : {"createdbworkwindow", "Interactive", "SetDebugEc", "ShowTableInfo", "list", "browsewindow",
                             "browsewindowmouse", "browsedbfwindow"})
        EXPECT_NE(GetProcAddress(GetModuleHandleA("tabscope.dll"), name), nullptr) << name;
    EXPECT_EQ(MemVerwalt::GetDllUseCount(2), 1);   // kept by the loader
    std::string error;
    // Once loaded, the library stays; another name for it is refused with a clear text.
    EXPECT_EQ(TabscopeLibrary::LoadFrom("tabscope_missing.dll", error), g_library);
}

TEST_F(TabscopeWin, TypedLinesRunAndTheirOutputShows)
{
    Console console;
    ASSERT_TRUE(console.opened);
    char cls[32] = {};
    GetClassNameA(console.main, cls, sizeof cls);
    EXPECT_STREQ(cls, "DBWORK");
    EXPECT_EQ(Text(console.main), "DBWORK-Command Window");
    EXPECT_EQ(GetDlgCtrlID(console.window->GetOutputControl()), IDC_DW_OUTPUT);
    EXPECT_EQ(GetDlgCtrlID(console.window->GetInputControl()), IDC_DW_INPUT);
    EXPECT_NE(GetDlgItem(console.main, IDC_DW_SPLITTER), nullptr);
    // A fresh console shows only its prompt.
    EXPECT_EQ(console.Output(), "=>");

    // Both lines go in as one submit: they are echoed together, run in order, and one new prompt
    // follows.
    console.TypeLine("x := 6 * 7\r\nprint \"x is \" + x");
    EXPECT_EQ(console.Output(), "=>x := 6 * 7\r\nprint \"x is \" + x\r\nx is 42\r\n=>");
    EXPECT_EQ(Text(console.window->GetInputControl()), "");
    HoldForScreenshot("command-window");

    // The output line model in the real control: the pending line shows at the flush.
    console.window->Output("abc");
    // Text without a line break stays pending, so the second "abc" joins the first and the control
    // still ends in the bare prompt.
    console.window->Output("abc");
    EXPECT_EQ(console.Output(), "=>x := 6 * 7\r\nprint \"x is \" + x\r\nx is 42\r\n=>");
    console.window->Flush();
    // The prompt and the joined text are 2 + 6 = 8 characters.
    EXPECT_EQ(console.Output().substr(console.Output().size() - 8), "=>abcabc");
    std::string many;   // one text: one flush
    for (int i = 0; i < 300; ++i)
        many += "line " + std::to_string(i) + "\n";
    console.window->Output(many.c_str());
    std::string text = console.Output();
    // Starts at 1 because the text after the last line break counts as a line, even when it is
    // empty.
    size_t lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 200u);
    EXPECT_EQ(text.substr(0, 10), "line 101\r\n");

    // A syntax error is shown; the console goes on.
    console.TypeLine("print (");
    // No prompt stands before the echoed "print (", because the 300 lines were written after the
    // last one.
    EXPECT_NE(console.Output().find("line 299\r\nprint (\r\nError in line 1"), std::string::npos) << console.Output();
    EXPECT_EQ(console.Output().substr(console.Output().size() - 2), "=>");

    // Closing the idle interactive window destroys it (with the context and parser).
    Send(console.main, WM_CLOSE);
    EXPECT_FALSE(IsWindow(console.main));
}

TEST_F(TabscopeWin, InputWaitsForTheNextLineAndCancelStops)
{
    Console console;
    ASSERT_TRUE(console.opened);
    // Set up before the line is typed: input() holds TypeLine until another line is submitted, and
    // this callback is what submits it.
    Every([&] {
        SetWindowTextA(console.window->GetInputControl(), "hello");
        Send(console.main, DW_SUBMITLINE);
        return true;
    });
    console.TypeLine("y := input()\nprint \"got \" + y");
    EXPECT_NE(console.Output().find("got hello\r\n=>"), std::string::npos) << console.Output();

    // Cancel while the script waits: the empty line comes back and the script stops.
    Every([&] {
        Send(console.main, WM_COMMAND, CMD_DW_CANCEL);
        return true;
    });
    console.TypeLine("z := input()\nprint \"after [\" + z + \"]\"");
    // The echo of the source holds `after ["`, with a quote after the bracket, so "after []" could
    // only come from the print statement having run with an empty z.
    EXPECT_EQ(console.Output().find("after []"), std::string::npos) << console.Output();
    EXPECT_NE(console.Output().find("Stopped by the user\r\n=>"), std::string::npos) << console.Output();
    // Cancel must also clear the executing state, or the window would go on refusing to close.
    EXPECT_FALSE(console.window->IsExecuting());

    // While a line waits for input the window refuses to close.
    int state = 0;
    std::string refusal;
    // Works in three steps, one for each call that finds what it needs: ask the window to close,
    // read and dismiss the refusal box, then give input() its line so that the script can end.
    Every([&] {
        if (state == 0) {
            // Posted, because the refusal is a modal box: a sent WM_CLOSE would not return until
            // the box was gone, and the next step is what dismisses it.
            PostMessageA(console.main, WM_CLOSE, 0, 0);
            state = 1;
            return false;
        }
        if (state == 1) {
            HWND box = FindThreadWindow("Can't close window!");
            if (!box)
                return false;
            // 0xFFFF is the id of the static control that holds a message box's text.
            refusal = Text(GetDlgItem(box, 0xFFFF));
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            state = 2;
            return false;
        }
        // Reached in state 2 only, after the box was answered; it lets input() return and with it
        // the TypeLine call below.
        SetWindowTextA(console.window->GetInputControl(), "w");
        Send(console.main, DW_SUBMITLINE);
        return true;
    });
    console.TypeLine("v := input()");
    EXPECT_EQ(refusal, "A program is executing!");
    ASSERT_TRUE(IsWindow(console.main));
    console.TypeLine("exit");   // `exit` ends the console: the window goes
    EXPECT_FALSE(IsWindow(console.main));
}

TEST_F(TabscopeWin, LinesDialogTakesOnlyLimitsAboveTen)
{
    Console console;
    ASSERT_TRUE(console.opened);
    // The first value is refused and leaves the limit of 200, the second is taken.
    for (const char* typed : {"5", "50"}) {
        Every([&] {
            HWND dialog = FindThreadWindow("Settings-Lines");
            if (!dialog)
                return false;
            SetDlgItemTextA(dialog, IDC_LI_COUNT, typed);
            if (std::string(typed) == "50")
                HoldForScreenshot("lines-dialog");
            // OK is posted so that the callback can return before the dialog ends. The dialog is
            // modal and holds the Send below until then.
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
        });
        Send(console.main, WM_COMMAND, CMD_DW_LINES);
        EXPECT_EQ(console.window->GetLineLimit(), std::string(typed) == "5" ? 200 : 50) << typed;
    }
}

// The statement at index of a procedure's body.
Command* BodyStatement(EvalContext& context, const char* procedure, size_t index)
{
    // Gives null for an unknown procedure, for a body that is not a CommandBlock and for an index
    // past its end, so callers can assert on the result.
    Symbol* symbol = context.FindProcedure(procedure);
    auto* body = symbol ? dynamic_cast<CommandBlock*>(symbol->GetBody()) : nullptr;
    return body && index < body->GetCount() ? body->Get(index) : nullptr;
}

// Types text into the grid's cursor cell (the first character opens the editor) and takes it.
void TypeCell(HWND grid, const char* text)
{
    // For "zwei" the grid gets 'z' and the editor "wei". The text must not be empty, since the
    // rest is taken from text + 1.
    Send(grid, WM_CHAR, WPARAM((unsigned char)text[0]), 1);
    HWND editor = reinterpret_cast<HWND>(Send(grid, sysgrid::SGM_GETEDITWINDOW));
    // No editor means the grid refused the edit, as it does for a deleted record; the rest of the
    // text is then not typed.
    if (!editor)
        return;
    Type(editor, text + 1);
    Key(editor, VK_RETURN);
}

std::vector<std::string> ListLines(HWND list)
{
    std::vector<std::string> lines;
    LRESULT count = Send(list, LB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        // One character longer than the text, because LB_GETTEXT also writes the closing null.
        // Adding the line through c_str() drops that null again; otherwise no line would equal its
        // expected string.
        std::string text(size_t(Send(list, LB_GETTEXTLEN, WPARAM(i))) + 1, '\0');
        Send(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        lines.push_back(text.c_str());
    }
    return lines;
}

TEST_F(TabscopeWin, DebuggerStopsStepsWatchesAndSets)
{
    Console console;
    ASSERT_TRUE(console.opened);
    // This only defines P. Its commands can then be marked before the first call, and the marks
    // stay on them from run to run.
    console.TypeLine("procedure P\na := 1\nb := a + 1\nc := b + a\nendprocedure");
    Command* first = BodyStatement(*console.context, "P", 0);
    ASSERT_NE(first, nullptr);
    first->SetFlags(Command::FLAG_BREAKPOINT);

    // A watch that updates before every command.
    Send(console.main, WM_COMMAND, CMD_DW_EXPRESSIONS);
    HWND watch = console.window->GetExpressionsDialog();
    ASSERT_NE(watch, nullptr);
    SetDlgItemTextA(watch, IDC_WA_NEW, "a + 100");
    Send(watch, WM_COMMAND, IDC_WA_SHOW);
    Send(watch, WM_COMMAND, MAKEWPARAM(IDC_WA_EACH, BN_CLICKED));
    CheckDlgButton(watch, IDC_WA_EACH, BST_CHECKED);
    // The variable a has no value before P runs, so the watch shows question marks.
    EXPECT_EQ(ListLines(GetDlgItem(watch, IDC_WA_LIST)), std::vector<std::string>{"a + 100=???"});

    int stops = 0;
    std::vector<std::string> listing;
    std::string watchedAtSecondStop;
    Every([&] {
        HWND trace = console.window->GetTraceDialog();
        // The Step button is enabled only while the debugger is stopped. Testing it keeps the
        // callback from acting on a running script and from counting one stop twice.
        if (!trace || !IsWindowEnabled(GetDlgItem(trace, IDC_TR_STEP)))
            return false;
        ++stops;
        if (stops == 1) {
            HWND list = GetDlgItem(trace, IDC_TR_LIST);
            LRESULT count = Send(list, LB_GETCOUNT);
            for (LRESULT i = 0; i < count; ++i) {
                // Each list item carries a pointer to its ListingLine; the text in it is a
                // reference that the context resolves, and the indent is a number of blanks.
                auto* line = reinterpret_cast<ListingLine*>(Send(list, LB_GETITEMDATA, WPARAM(i)));
                listing.push_back(std::string(size_t(line->indent), ' ') + console.context->GetString(line->text));
            }
            EXPECT_EQ(Send(list, LB_GETCURSEL), 0);   // the command about to run
            HoldForScreenshot("trace-dialog");
            Send(trace, WM_COMMAND, IDC_TR_STEP);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(trace, IDC_TR_STEP)));
            // One command further the debugger stops again, and that stop comes to the code below.
            return false;
        }
        // Stopped before b := a + 1: the watch shows a's new value; a is set to 7.
        watchedAtSecondStop = ListLines(GetDlgItem(watch, IDC_WA_LIST)).at(0);
        // Opened while the script is stopped, so the dialog works on the variables of the running
        // procedure and a change counts for the next command.
        Send(console.main, WM_COMMAND, CMD_DW_VARIABLES);
        HWND variable = FindThreadWindow("Variabledisplay");
        if (variable) {
            SetDlgItemTextA(variable, IDC_VA_NAME, "a");
            Send(variable, WM_COMMAND, IDC_VA_UPDATE);
            SetDlgItemTextA(variable, IDC_VA_NEWVALUE, "7");
            Send(variable, WM_COMMAND, IDC_VA_SET);
            EXPECT_EQ(ListLines(GetDlgItem(variable, IDC_VA_LIST)).at(0), "Content:\t7");
            // The debugger's own run of "eval 7" left a block of its own: the listing stays.
            EXPECT_EQ(Send(GetDlgItem(trace, IDC_TR_LIST), LB_GETCOUNT), 3);
            // The marked line is still b := a + 1, the command about to run.
            EXPECT_EQ(Send(GetDlgItem(trace, IDC_TR_LIST), LB_GETCURSEL), 1);
            Send(console.main, WM_COMMAND, CMD_DW_SYMBOLS);
            HoldForScreenshot("debugger-dialogs");
            Send(variable, WM_CLOSE);
            if (HWND symbols = console.window->GetSymbolsDialog())
                Send(symbols, WM_CLOSE);
        }
        // Sent whether or not the variable dialog was found; otherwise the script would stay
        // stopped and "call P" would not return.
        Send(trace, WM_COMMAND, IDC_TR_GO);
        return true;
    });
    console.TypeLine("call P");
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(listing, (std::vector<std::string>{"a:=1", "b:=a + 1", "c:=b + a"}));
    // 1 + 100, after a := 1 has run.
    EXPECT_EQ(watchedAtSecondStop, "a + 100=101");
    EXPECT_EQ(console.window->GetTraceDialog(), nullptr);   // Go closed it
    int32_t b = 0, c = 0;
    EXPECT_EQ(console.context->GetLongVariable("b", b), 0);
    EXPECT_EQ(console.context->GetLongVariable("c", c), 0);
    EXPECT_EQ(b, 8);   // a was 7 when b := a + 1 ran
    // b + a = 8 + 7; the value set by hand holds for the rest of the procedure.
    EXPECT_EQ(c, 15);
    // The watch follows a change made in the debugger too: 7 + 100.
    EXPECT_EQ(ListLines(GetDlgItem(watch, IDC_WA_LIST)).at(0), "a + 100=107");
    Send(watch, WM_CLOSE);

    // A global breakpoint stops where its expression holds; Go runs on.
    Send(console.main, WM_COMMAND, CMD_DW_GLOBALBREAKS);
    HWND global = console.window->GetBreakpointsDialog();
    ASSERT_NE(global, nullptr);
    SetDlgItemTextA(global, IDC_GB_TEXT, "b = 2");
    Send(global, WM_COMMAND, IDC_GB_ADD);
    EXPECT_EQ(ListLines(GetDlgItem(global, IDC_GB_LIST)), std::vector<std::string>{"b = 2"});
    // Takes the plain breakpoint away, so that only the global expression can stop the next run.
    first->SetFlags(0);
    std::string stoppedBefore;
    Every([&] {
        HWND trace = console.window->GetTraceDialog();
        if (!trace || !IsWindowEnabled(GetDlgItem(trace, IDC_TR_GO)))
            return false;
        HWND list = GetDlgItem(trace, IDC_TR_LIST);
        // With nothing selected LB_GETCURSEL gives -1 and the item data is LB_ERR, which the next
        // line filters out before the pointer is used.
        auto* line = reinterpret_cast<ListingLine*>(Send(list, LB_GETITEMDATA, WPARAM(Send(list, LB_GETCURSEL))));
        if (line && line != reinterpret_cast<ListingLine*>(LB_ERR))
            stoppedBefore = console.context->GetString(line->text);
        Send(trace, WM_CLOSE);   // the close box runs on like Go
        return true;
    });
    console.TypeLine("call P");
    // b still holds 8 from the run before, so the expression is false until b := a + 1 has run,
    // and c := b + a is the first command it stops at.
    EXPECT_EQ(stoppedBefore, "c:=b + a");   // b = 2 after b := a + 1 with a = 1
    HoldForScreenshot("global-breakpoints");
    // Deleting the line deletes the expression: the next run does not stop.
    Send(GetDlgItem(global, IDC_GB_LIST), LB_SETCURSEL, 0);
    Send(global, WM_COMMAND, IDC_GB_DELETE);
    EXPECT_EQ(Send(GetDlgItem(global, IDC_GB_LIST), LB_GETCOUNT), 0);
    Send(global, WM_CLOSE);
    // b is 2 from the last run, so an expression left behind would stop this call at its first
    // command, with no callback to press Go.
    console.TypeLine("call P");
    EXPECT_EQ(console.window->GetTraceDialog(), nullptr);

    // The Procedure dialog lists P and sets a plain and an expression breakpoint.
    Send(console.main, WM_COMMAND, CMD_DW_PROCEDURE);
    HWND procedure = FindThreadWindow("Procedure");
    ASSERT_NE(procedure, nullptr);
    SetDlgItemTextA(procedure, IDC_PR_NAME, "P");
    // Setting the text from code moves no focus, so the notification that makes the dialog look up
    // the procedure is sent by hand.
    Send(procedure, WM_COMMAND, MAKEWPARAM(IDC_PR_NAME, EN_KILLFOCUS), LPARAM(GetDlgItem(procedure, IDC_PR_NAME)));
    HWND list = GetDlgItem(procedure, IDC_PR_LIST);
    EXPECT_EQ(Send(list, LB_GETCOUNT), 3);
    EXPECT_EQ(Text(GetDlgItem(procedure, IDC_PR_ARGS)), "()");
    Send(list, LB_SETCURSEL, 2);
    Send(procedure, WM_COMMAND, IDC_PR_BREAK);
    // The line at list index 2 stands for the command at body index 2, so the dialog's mark can be
    // read from the command itself.
    Command* third = BodyStatement(*console.context, "P", 2);
    EXPECT_EQ(third->GetFlags() & Command::FLAG_BREAKPOINT, Command::FLAG_BREAKPOINT);
    Send(list, LB_SETCURSEL, 1);
    // The question for the expression is modal and holds the Send of IDC_PR_EXPRBREAK below, so
    // its answer is prepared first.
    Every([&] {
        HWND ask = FindThreadWindow("Expressionbreakpoint");
        if (!ask)
            return false;
        SetDlgItemTextA(ask, IDC_EB_TEXT, "a > 0");
        HoldForScreenshot("procedure-and-expression-breakpoint");
        PostMessageA(ask, WM_COMMAND, IDOK, 0);
        return true;
    });
    Send(procedure, WM_COMMAND, IDC_PR_EXPRBREAK);
    Command* second = BodyStatement(*console.context, "P", 1);
    ASSERT_NE(second->GetBreakExpression(), nullptr);
    EXPECT_EQ(second->GetBreakExpression()->GetSourceText(), "a > 0");
    // "Breakpoint" on a line with an expression breakpoint removes only that.
    Send(list, LB_SETCURSEL, 1);
    Send(procedure, WM_COMMAND, IDC_PR_BREAK);
    EXPECT_EQ(second->GetBreakExpression(), nullptr);
    // The press does not put a plain breakpoint in the expression's place.
    EXPECT_EQ(second->GetFlags() & Command::FLAG_BREAKPOINT, 0);
    Send(procedure, WM_CLOSE);
    EXPECT_FALSE(IsWindow(procedure));
}

// The command the Trace dialog marks as next to run.
Command* MarkedCommand(HWND trace)
{
    // Null when no line is selected or the line carries no data; otherwise the very command object
    // of the procedure body, so stops can be compared by pointer.
    HWND list = GetDlgItem(trace, IDC_TR_LIST);
    LRESULT data = Send(list, LB_GETITEMDATA, WPARAM(Send(list, LB_GETCURSEL)));
    if (data == LB_ERR || data == 0)
        return nullptr;
    return reinterpret_cast<ListingLine*>(data)->command;
}

TEST_F(TabscopeWin, StepOverGoHereAndExecute)
{
    Console console;
    ASSERT_TRUE(console.opened);
    // Q sets q, which R uses after the call, so the value of r2 shows whether Q really ran when it
    // was stepped over.
    console.TypeLine("procedure Q\nq := 10\nendprocedure\n"
                     "procedure R\nr1 := 1\ncall Q\nr2 := q + 1\nr3 := 3\nendprocedure");
    Command* r[4];
    for (size_t i = 0; i < 4; ++i) {
        r[i] = BodyStatement(*console.context, "R", i);
        ASSERT_NE(r[i], nullptr);
    }
    r[0]->SetFlags(Command::FLAG_BREAKPOINT);
    std::vector<Command*> stops;
    int32_t executed = 0;
    LRESULT linesAfterExecute = 0;
    uint16_t flagsAtGoHere = 0;
    // Each call that finds the debugger stopped is one stop: it notes the marked command and then
    // gives the order that leads to the next stop.
    Every([&] {
        HWND trace = console.window->GetTraceDialog();
        if (!trace || !IsWindowEnabled(GetDlgItem(trace, IDC_TR_STEP)))
            return false;
        stops.push_back(MarkedCommand(trace));
        switch (stops.size()) {
        case 1:   // before r1 := 1
            Send(trace, WM_COMMAND, IDC_TR_STEP);
            return false;
        case 2:   // before call Q: run Q whole
            Send(trace, WM_COMMAND, IDC_TR_STEPOVER);
            return false;
        case 3:   // before r2 := q + 1: a typed command runs; then run to r3 := 3
            SetDlgItemTextA(trace, IDC_TR_COMMAND, "x := 99");
            Send(trace, WM_COMMAND, IDC_TR_EXECUTE);
            // Read at once, as the command has run by the time the Send returns, while R itself is
            // still stopped.
            console.context->GetLongVariable("x", executed);
            linesAfterExecute = Send(GetDlgItem(trace, IDC_TR_LIST), LB_GETCOUNT);
            // Go Here runs to the selected line; index 3 is r3 := 3.
            Send(GetDlgItem(trace, IDC_TR_LIST), LB_SETCURSEL, 3);
            Send(trace, WM_COMMAND, IDC_TR_GOHERE);
            return false;
        default:   // before r3 := 3, once
            // Read during the stop, to show that the one-time mark is cleared on arrival and not
            // only when the script ends.
            flagsAtGoHere = r[3]->GetFlags();
            Send(trace, WM_COMMAND, IDC_TR_GO);
            return true;
        }
    });
    console.TypeLine("call R");
    // Asserted first, because the checks below index the vector up to 3.
    ASSERT_EQ(stops.size(), 4u);
    EXPECT_EQ(stops[0], r[0]);
    EXPECT_EQ(stops[1], r[1]);
    EXPECT_EQ(stops[2], r[2]);   // Step Over stopped after the call, not inside Q
    EXPECT_EQ(stops[3], r[3]);
    EXPECT_EQ(executed, 99);
    EXPECT_EQ(linesAfterExecute, 4);                         // Execute shows the listed block again
    EXPECT_EQ(flagsAtGoHere & Command::FLAG_STOP_ONCE, 0);   // the mark is gone
    int32_t r2 = 0;
    EXPECT_EQ(console.context->GetLongVariable("r2", r2), 0);
    // q + 1 = 10 + 1, so Q ran to its end.
    EXPECT_EQ(r2, 11);

    // Go Here's mark is gone: the next run stops only at the breakpoint.
    r[0]->SetFlags(0);
    // No callback is set for this run, so a mark left on r3 := 3 would leave the debugger stopped
    // with nobody to press Go.
    console.TypeLine("call R");
    EXPECT_EQ(console.window->GetTraceDialog(), nullptr);
}

void ReadRow(FileSet* fs, long id, std::string& text)
{
    int32_t key = int32_t(id);
    Table* row = fs->GetTable(40, &key);
    text.clear();
    if (!row->isnew())
        (*row)(2) >> text;
    else
        text = "<none>";
    fs->FreeTable(row);
}

TEST_F(TabscopeWin, TableBrowseWindowEditsAddsRefusesAndDeletes)
{
    BrowseTestDatabase db;
    db.AddAllTypes(1, "one");
    db.AddAllTypes(2, "two");
    EXPECT_EQ(g_library->browsewindow(nullptr, 30, nullptr, 77), nullptr);   // not described
    BrowseWin* browse = g_library->browsewindow(nullptr, 30, nullptr, 40);
    ASSERT_NE(browse, nullptr);
    HWND window = browse->GetWindow();
    HWND grid = browse->GetGridWindow();
    EXPECT_EQ(Text(window), "Browse-Window");
    EXPECT_EQ(GetDlgCtrlID(grid), 99);
    EXPECT_EQ(Text(browse->GetRefreshButton()), "Refresh");
    // One use is the loader's, the other the open window's; the count must be 1 again after the
    // close at the end.
    EXPECT_EQ(MemVerwalt::GetDllUseCount(2), 2);
    // Forces the paint now, since the grid asks for its cell texts while painting.
    UpdateWindow(grid);
    // Cells are given as column, row. Row 0 holds the headings and column 0 the row numbers, with
    // "New" on the empty row after the last record.
    EXPECT_EQ(Cell(grid, 3, 0), "1 / LONG\nId");
    EXPECT_EQ(Cell(grid, 4, 1), "one");   // asked for while painting
    EXPECT_EQ(Cell(grid, 0, 3), "New");

    // Edit a cell: stored, and shown as stored.
    Send(grid, sysgrid::SGM_SETCURSOR, 4, 2);
    // Return in the editor is enough to store a change to an existing record; the cursor does not
    // have to leave the row.
    TypeCell(grid, "zwei");
    std::string text;
    ReadRow(db.fs, 2, text);
    EXPECT_EQ(text, "zwei");
    EXPECT_EQ(Cell(grid, 4, 2), "zwei");

    // A new row is saved when the cursor leaves it.
    Send(grid, sysgrid::SGM_SETCURSOR, 3, 3);
    TypeCell(grid, "3");
    // Stays in row 3, so the key and the text are gathered into one record before anything is
    // saved.
    Send(grid, sysgrid::SGM_SETCURSOR, 4, 3);
    TypeCell(grid, "three");
    // Leaves the row, which stores it; the row then gets its number and a fresh "New" row appears
    // below.
    Key(grid, VK_UP);
    ReadRow(db.fs, 3, text);
    EXPECT_EQ(text, "three");
    EXPECT_EQ(Cell(grid, 0, 3), "3");
    EXPECT_EQ(Cell(grid, 0, 4), "New");
    HoldForScreenshot("table-browse-window");

    // A second row with the same key is refused.
    Send(grid, sysgrid::SGM_SETCURSOR, 3, 4);
    TypeCell(grid, "1");
    {
        // Answers the message box that would otherwise hold the Key call, and keeps its text. The
        // block limits it to the one box expected here.
        BoxAnswerer box;
        Key(grid, VK_UP);
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], "Another entry with the same primary exists! Record has not been written!");
    }
    ReadRow(db.fs, 1, text);
    EXPECT_EQ(text, "one");

    // Only "X" in the Del column deletes: Space ticks the mark.
    Send(grid, sysgrid::SGM_SETCURSOR, 1, 1);
    // The record is deleted with the tick itself, without the cursor leaving the row; the row
    // stays on show with its mark.
    Send(grid, WM_CHAR, ' ', 1);
    ReadRow(db.fs, 1, text);
    EXPECT_EQ(text, "<none>");
    EXPECT_EQ(Cell(grid, 1, 1), "\x01X");
    {
        BoxAnswerer box;
        Send(grid, sysgrid::SGM_SETCURSOR, 4, 1);
        // The first character already brings the refusal, so no editor opens.
        TypeCell(grid, "x");
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], "Deleted records cant be changed!");
    }

    // Refresh reads the table anew.
    db.AddAllTypes(9, "nine");
    Send(window, WM_COMMAND, MAKEWPARAM(98, BN_CLICKED), reinterpret_cast<LPARAM>(browse->GetRefreshButton()));
    UpdateWindow(grid);
    // Records 9, 2 and 3. The row marked as deleted and the refused entry with key 1 are gone
    // after the reread.
    EXPECT_EQ(browse->Model().Count(), 3);   // the new record took the deleted record's place
    EXPECT_EQ(Cell(grid, 4, 1), "nine");
    Send(window, WM_CLOSE);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(MemVerwalt::GetDllUseCount(2), 1);
}

TEST_F(TabscopeWin, ChooserSendsTheRowAndCloses)
{
    BrowseTestDatabase db;
    db.AddAllTypes(1, "one");
    // Selects the records whose field 1 equals 1, so the chooser has a single row.
    TBed condition(1, TBed::Equal, long(1));
    Select* selection = db.fs->SelectTables(40, &condition);
    ASSERT_NE(selection, nullptr);
    // Static, because the window procedure below is a lambda turned into a plain function pointer
    // and can capture nothing.
    static HWND chosenGrid = nullptr;
    static LPARAM chosenParam = 0;
    // A bare STATIC window serves as receiver; its procedure is replaced to catch the one message
    // and passes all others on.
    HWND receiver = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(receiver, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                          if (m == WM_APP + 7) {
                              chosenGrid = HWND(wp);
                              chosenParam = lp;
                              return 0;
                          }
                          return DefWindowProcA(w, m, wp, lp);
                      }));
    // Takes the receiver, the message to send and a value that comes back unchanged as the
    // message's lParam; wParam carries the grid.
    BrowseWin* browse = g_library->browsewindowmouse(receiver, 30, selection, 0, WM_APP + 7, 4711);
    ASSERT_NE(browse, nullptr);
    HWND window = browse->GetWindow();
    HWND grid = browse->GetGridWindow();
    EXPECT_EQ(selection->usecount, 1);   // the window's use
    Send(grid, sysgrid::SGM_SETCURSOR, 3, 1);
    // Plays the grid's double-click notification to its parent, with column 3 and row 1; the
    // cursor was put on that cell before.
    Send(window, 1224 + sysgrid::SGN_DBLCLICK, 3, 1);
    EXPECT_EQ(chosenGrid, grid);
    EXPECT_EQ(chosenParam, 4711);
    EXPECT_FALSE(IsWindow(window));   // the selection went with the window's last use
    DestroyWindow(receiver);
}

TEST_F(TabscopeWin, DbaseBrowseWindowEditsAndAppends)
{
    std::string folder = ScratchFolder("tabscope_dbfwin");
    std::string path = folder + "/people.dbf";
    {
        // The block ends the use of the file before the browse window opens it.
        FileDBASE format(path.c_str());
        // A record is 17 bytes: the deletion flag, blank for a live record, then two fields of 8.
        format.fields = {FileDBASE::MakeDescriptor("NAME", 'C', 8, 0), FileDBASE::MakeDescriptor("AMOUNT", 'N', 8, 0)};
        File file(&format);
        ASSERT_EQ(file.create(), 0);
        ASSERT_EQ(file.open(2, 1, 1), 0);
        file[0] = 2;
        // file[1] picks the record, counted from 0.
        file[1] = 0;
        // The blank flag, "alice" padded on the right to 8, and 1 padded on the left to 8.
        file << " alice          1";
        file.close();
    }
    EXPECT_EQ(g_library->browsedbfwindow((folder + "/missing.dbf").c_str()), nullptr);
    BrowseWinDbf* browse = g_library->browsedbfwindow(path.c_str());
    ASSERT_NE(browse, nullptr);
    HWND window = browse->GetWindow();
    HWND grid = browse->GetGridWindow();
    EXPECT_EQ(Text(window), path);
    UpdateWindow(grid);
    EXPECT_EQ(Cell(grid, 2, 0), "NAME : CHAR[8]");
    // The blanks that fill up the field are not shown.
    EXPECT_EQ(Cell(grid, 2, 1), "alice");

    Send(grid, sysgrid::SGM_SETCURSOR, 3, 1);
    TypeCell(grid, "42");
    // Row 2 is the new row after the only record; moving there also leaves the changed first row.
    Send(grid, sysgrid::SGM_SETCURSOR, 2, 2);
    TypeCell(grid, "bob");
    // Leaving the new row appends it, and the next "New" row moves to 3.
    Key(grid, VK_UP);
    EXPECT_EQ(browse->Model().Count(), 2);
    EXPECT_EQ(Cell(grid, 0, 3), "New");
    HoldForScreenshot("dbase-browse-window");
    Send(window, WM_CLOSE);
    EXPECT_FALSE(IsWindow(window));

    // Opened anew after the window has closed, so the header's record count and the bytes come
    // from the file.
    FileDBASE format(path.c_str());
    File file(&format);
    ASSERT_EQ(file.open(0, 1, 1), 0);
    EXPECT_EQ(format.recordcount, 2);
    // One byte more than the record has, which is why the comparisons take the first 17 only.
    std::string record(18, '\0');
    file[0] = 2;
    file[1] = 0;
    file >> record.data();
    // The typed number is stored right-aligned: six blanks and "42".
    EXPECT_EQ(record.substr(0, 17), " alice         42");
    file[1] = 1;
    file >> record.data();
    // AMOUNT was never typed, so its 8 bytes stay blank and do not become 0.
    EXPECT_EQ(record.substr(0, 17), " bob             ");
    file.close();
    std::filesystem::remove_all(folder);
}

// The file the maintenance library exports (todbase) is what the dBASE browse window shows and
// edits: a cell changed and a record appended stay in the file.
TEST_F(TabscopeWin, DbaseBrowseWindowEditsAFileTheMaintenanceLibraryExported)
{
    BrowseTestDatabase db;
    db.AddAllTypes(1, "one");
    db.AddAllTypes(2, "two");
    std::string folder = ScratchFolder("tabscope_dbfexport");
    std::string path = folder + "/accounts.dbf";
    DbaseTransfer::ToDbase(30, 40, path.c_str());
    // The export is checked through the error state, and the test stops here if the file could not
    // be written.
    ASSERT_FALSE(FileManager::HasError()) << TakeErrorText();

    BrowseWinDbf* browse = g_library->browsedbfwindow(path.c_str());
    ASSERT_NE(browse, nullptr);
    HWND window = browse->GetWindow();
    HWND grid = browse->GetGridWindow();
    UpdateWindow(grid);
    EXPECT_EQ(browse->Model().Count(), 2);
    // Here Id is column 2 and Text column 3, one further left than in the table browse window.
    EXPECT_EQ(Cell(grid, 2, 1), "1");
    EXPECT_EQ(Cell(grid, 3, 1), "one");
    EXPECT_EQ(Cell(grid, 3, 2), "two");
    Send(grid, sysgrid::SGM_SETCURSOR, 3, 1);
    TypeCell(grid, "uno");
    // Row 3 is the new row after the two exported records; only its Id is filled in before the
    // cursor leaves it.
    Send(grid, sysgrid::SGM_SETCURSOR, 2, 3);
    TypeCell(grid, "3");
    Key(grid, VK_UP);
    EXPECT_EQ(browse->Model().Count(), 3);
    Send(window, WM_CLOSE);
    EXPECT_FALSE(IsWindow(window));

    // A second window reads the file from the start, so the values below cannot come from the
    // first window's model.
    browse = g_library->browsedbfwindow(path.c_str());
    ASSERT_NE(browse, nullptr);
    window = browse->GetWindow();
    grid = browse->GetGridWindow();
    UpdateWindow(grid);
    EXPECT_EQ(browse->Model().Count(), 3);
    EXPECT_EQ(Cell(grid, 3, 1), "uno");
    EXPECT_EQ(Cell(grid, 2, 3), "3");
    Send(window, WM_CLOSE);
    std::filesystem::remove_all(folder);
}

}   // namespace
