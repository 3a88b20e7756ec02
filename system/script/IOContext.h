#pragma once
// IOContext: where a script context writes its output and errors, reads its input, and the
// debugger's hooks around every statement.
//
// The plain IOContext does nothing: output and errors vanish, there is no input, and the
// hooks let every statement run. A script context without an IOContext behaves the same.
// Subclasses override what they serve: the script command window of the inspection library
// (all of it), StdioIOContext (standard output and input), test recorders.
//
// How the engine drives the hooks (EvalContext runs every statement this way):
//   1. StoreStackCommand(block) when it enters a block that has a listing of its own (the
//      program of one parse, a procedure body), ReStoreStackCommand() when it leaves it.
//   2. Before each statement: when the statement has an expression breakpoint that
//      evaluates to true (evaluated with tracing forbidden), TraceOn(); then PreExecute(cmd).
//      PreExecute may wait (a debugger standing still) and may look at anything in the
//      context meanwhile.
//   3. The statement runs; compound statements (if, while, try, call of a procedure) run
//      their inner statements through the same steps.
//   4. AfterExecute(cmd, result) returns the result that counts: returning EXEC_STOP (3)
//      stops the script (as the command window's Cancel does).
// The virtual operations are declared in this order, which the command window follows.
#include <cstdint>
#include <cstdio>
#include <string>

class Command;

// What a statement answers. EXEC_STOP is the value that makes the engine stop the script.
enum ExecuteReturn {
    EXEC_OK = 0,       // go on with the next statement
    EXEC_ERROR = 1,    // a run-time error; the context's last error tells which
    EXEC_RETURN = 2,   // `return` leaves the procedure
    EXEC_STOP = 3,     // stop the whole script (user's cancel, stop request, limits)
    EXEC_QUIT = 4,     // `quit`: the script text ends here
    EXEC_EXIT = 5,     // `exit`: the script ends, and an interactive console with it
    EXEC_BREAK = 6     // `break` leaves the innermost loop
};

class IOContext {
public:
    IOContext() = default;
    virtual ~IOContext() = default;

    // Writes an error line (the text has no line end; the context adds what it shows).
    virtual void OutputError(const char* text) {}
    // Writes text as it comes; line ends are LF.
    virtual void Output(const char* text) {}
    // Reads one line for the script (`input`). Returns 0 and the line, or nonzero when no
    // line can be had (no input, cancelled, end of input).
    virtual int Input(std::string& line) { return -1; }
    virtual void PreExecute(Command* command) {}
    virtual ExecuteReturn AfterExecute(Command* command, ExecuteReturn result) { return result; }
    virtual void TraceOn() {}
    virtual void TraceOff() {}
    // The previous values are returned.
    virtual short ErrorOutputoff(short off)
    {
        short old = m_errorOff;
        m_errorOff = off;
        return old;
    }
    virtual short ForbidTrace(short forbid)
    {
        short old = m_traceForbidden;
        m_traceForbidden = forbid;
        return old;
    }
    virtual void StoreStackCommand(Command* block) {}
    virtual void ReStoreStackCommand() {}
    virtual short SetInteractive(short on)
    {
        short old = m_interactive;
        m_interactive = on;
        return old;
    }
    // Redirects Output into a stream (null: back to the normal place); the previous one.
    virtual FILE* OutputToFile(FILE* file)
    {
        FILE* old = m_file;
        m_file = file;
        return old;
    }
    virtual void Flush() {}
    // The window that shows the output (an HWND), null when there is none.
    virtual void* WindowHandle() { return nullptr; }
    virtual int MessageHandling(int on)
    {
        int old = m_messages;
        m_messages = on;
        return old;
    }
    // The window procedure of a window-based context (HWND, message, WPARAM, LPARAM).
    virtual intptr_t HandleMessages(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) { return 0; }

protected:
    short m_errorOff = 0;
    short m_traceForbidden = 0;
    short m_interactive = 0;
    int m_messages = 1;
    FILE* m_file = nullptr;
};

// Output to standard output (or the file set with OutputToFile), errors to standard error
// unless switched off, input from standard input. For script files run from a console.
class StdioIOContext : public IOContext {
public:
    void OutputError(const char* text) override;
    void Output(const char* text) override;
    int Input(std::string& line) override;
    void Flush() override;
};
