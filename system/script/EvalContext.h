#pragma once
// EvalContext: the state in which scripts run — variables and procedures in scopes, the
// string table, output through an IOContext, the current table, automation, the rights of
// the script, its limits and the stop request.
//
// RIGHTS: HOW A CALLER CHOOSES THE RESTRICTED CONTEXT
//   Every context is made with ScriptRights; the default is ScriptRights::Restricted.
//   A restricted context refuses, with the run-time error SE_NOT_ALLOWED ("... is not
//   allowed in a restricted script"), everything that reaches outside the engine:
//   createinstance, invoke, propget, propset, initcom, closecom, run, readfile, writefile,
//   appendfile, fileexists, execfile. Ausdruck::ReCompile refuses such functions already
//   when it rebuilds an expression in a restricted context. A restricted context also gets
//   limits (SetStepLimit 1,000,000 statements and calls, SetTimeLimit 10 s, texts of at most
//   1 MB, 100,000 elements per variable) that a caller may tighten or lift (the element
//   limit excepted).
//   Only a caller that knows the script was written by the local user passes
//   ScriptRights::Full: the script files and the console started by the user (/E, /X, /I),
//   the command and debug window, and the program's own fixed script texts (the Outlook
//   synchronisation). Everything that came from outside — a note that arrived by import,
//   mail, the web or another installation, an expression a client sent to the database
//   server — runs restricted. A script cannot change the rights of its context.
//
// STOPPING
//   RequestStop() may be called from any thread; the script ends before its next statement,
//   call or loop round with SE_STOPPED. The step and time limits end it with SE_LIMIT. An
//   IOContext that answers EXEC_STOP from AfterExecute stops it too. Neither can be caught by
//   `try`. ClearStop() (and every new parse) makes the context usable again.
//
// ERRORS
//   The last error (ScriptError: code, message, line, position) stays until the next run.
//   Errors are written through the IOContext's OutputError unless ErrorOutputoff(1).
//
// THREADS
//   A context is used by one thread at a time; only RequestStop may come from another.
#include "Ausdruck.h"
#include "Automation.h"
#include "Command.h"
#include "IOContext.h"
#include "ScriptError.h"
#include "ScriptScope.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class AusdruckList;
class ScriptTable;
class String;

enum class ScriptRights { Restricted = 0, Full = 1 };

// A built-in function. `proc` gets the evaluated arguments and answers the value (an
// AusdruckEmpty for none) or null after EvalContext::SetError.
using BuiltinProc = std::unique_ptr<Ausdruck> (*)(EvalContext& context, std::vector<std::unique_ptr<Ausdruck>>& args);
struct BuiltinFunction {
    const char* name;   // lower case; calls match without regard to case
    int minArgs;
    int maxArgs;            // -1: any number
    bool needsFullRights;   // refused in a restricted context
    BuiltinProc proc;
    const char* arguments;   // description for the debugger, e.g. "(text, count)"
};

class EvalContext {
public:
    static constexpr uint16_t NoString = 65534;
    static constexpr int MaxDepth = 1000;            // nesting of calls, blocks and expressions
    static constexpr size_t MaxElements = 1000000;   // elements of one variable (restricted: 100000)
    static constexpr size_t MaxSymbols = 60000;      // symbols of one scope

    explicit EvalContext(const char* name = nullptr, ScriptRights rights = ScriptRights::Restricted);
    EvalContext(const EvalContext&) = delete;
    EvalContext& operator=(const EvalContext&) = delete;
    virtual ~EvalContext();

    // The name given at construction (the program's command line, or empty).
    const std::string& GetName() const { return m_name; }
    ScriptRights GetRights() const { return m_rights; }
    bool IsRestricted() const { return m_rights == ScriptRights::Restricted; }

    // ---- output and input -------------------------------------------------------------
    void SetIOContext(IOContext* io) { m_io = io; }
    IOContext* GetIOContext() const { return m_io; }
    short ErrorOutputoff(short off);   // previous value
    short SetInteractive(short on);    // previous value
    bool IsInteractive() const { return m_interactive != 0; }
    void Output(const char* text);
    void Output(const std::string& text) { Output(text.c_str()); }
    void OutputError(const char* text);
    // A line from the IOContext; only in an interactive context (else nonzero at once).
    int Input(std::string& line);

    // ---- string table -----------------------------------------------------------------
    // Texts addressed by a 16-bit index with an 8-bit use count; NoString when the table is
    // full. A new text starts with use count 1; decusecount frees the slot at 0.
    uint16_t AddString(const char* text, size_t length);
    uint16_t AddString(const std::string& text) { return AddString(text.data(), text.size()); }
    int incusecount(uint16_t index);               // 0, or -1 (no such text, count at 255)
    void decusecount(uint16_t index);              // nothing for NoString or a free slot
    const char* GetString(uint16_t index) const;   // "" for a free slot
    uint16_t GetStringLength(uint16_t index) const;
    uint8_t GetUseCount(uint16_t index) const;   // 0 for a free slot
    uint16_t GetStringSlotCount() const { return static_cast<uint16_t>(m_strings.size()); }

    // ---- scopes and variables ------------------------------------------------------------
    Scope* GetFirstScope() { return &m_global; }
    Scope* GetGlobalScope() { return &m_global; }
    // The symbol a name in the script means: the running procedure's local one, else the
    // global one; null when neither exists.
    Symbol* FindVariable(const std::string& name);
    // As FindVariable, but makes a global symbol when there is none.
    Symbol* MakeVariable(const std::string& name);
    // Set a variable's value (global unless the running procedure has it as local); the
    // context takes the value; null or an AusdruckEmpty leaves it without a value.
    int SetVariable(const char* name, Ausdruck* value);
    int SetVariable(const std::string& name, std::unique_ptr<Ausdruck> value);
    int SetString(const char* name, const char* text);   // an AusdruckString
    int SetString(const char* name, const String& text);
    int SetLong(const char* name, int32_t value);   // an AusdruckLong
    // The value, or null when the variable is missing or has no value.
    const Ausdruck* GetVariable(const char* name);
    // 0 and the value; -1 when missing. A text is read as a decimal number, a double cut.
    int GetLongVariable(const char* name, int32_t& value);
    // 0 and the value's text; -1 when missing.
    int GetTextVariable(const char* name, std::string& text);
    int DeleteVariable(const char* name);

    // ---- procedures ------------------------------------------------------------------------
    // A procedure (user-defined) or built-in function of that name, or null.
    Symbol* FindProcedure(const std::string& name);
    const BuiltinFunction* FindBuiltin(const std::string& name) const;
    bool HasProcedure(const char* name);
    // Runs procedure `name` with the values of args (null: none). 0 on success; otherwise
    // the error (also kept as the last error) is copied to *error when given.
    int CallProcedure(const char* name, AusdruckList* args, ScriptError* error);
    // Calls a user procedure or built-in function with evaluated arguments (the engine's
    // call path). Null with the error set on failure; AusdruckEmpty when it gave no value.
    std::unique_ptr<Ausdruck> Call(const std::string& name, std::vector<std::unique_ptr<Ausdruck>>& args);

    // ---- running --------------------------------------------------------------------------
    // Runs a parsed program block (DBParser does this): hooks, stop and errors as described
    // above. Returns the block's result (EXEC_OK, EXEC_QUIT, EXEC_EXIT, EXEC_ERROR, EXEC_STOP).
    ExecuteReturn RunProgram(CommandBlock& program);
    // Runs one statement with the stop check and the debugger hooks.
    ExecuteReturn ExecuteCommand(Command& command);
    // Checks the stop request and the limits; false (and the error set) when the script
    // must end. Counts one step.
    bool Tick();
    // Nesting bookkeeping for calls, blocks and expressions; false (error SE_DEPTH) when
    // MaxDepth would be passed. Each successful Enter is matched by one Leave.
    bool EnterDepth();
    void LeaveDepth() { --m_depth; }
    int GetCallDepth() const { return static_cast<int>(m_locals.size()); }
    // When a procedure called inside an expression ended the script (quit, exit, stop), the
    // call answers null and leaves the jump here for the statement to pass on.
    void SetUnwind(ExecuteReturn jump) { m_unwind = jump; }
    ExecuteReturn TakeUnwind()
    {
        ExecuteReturn r = m_unwind;
        m_unwind = EXEC_OK;
        return r;
    }

    // An expression evaluated outside any run (a selection testing row after row) counts as a
    // run of its own: the step count and the time limit start again. Ausdruck calls this.
    void BeginStandaloneEvaluation()
    {
        if (m_runNesting == 0) {
            m_steps = 0;
            m_runStart = std::chrono::steady_clock::now();
        }
    }
    void RequestStop() { m_stop.store(true); }
    void ClearStop() { m_stop.store(false); }
    bool StopRequested() const { return m_stop.load(); }
    void SetStepLimit(uint64_t steps) { m_stepLimit = steps; }                   // 0: none
    void SetTimeLimit(uint32_t milliseconds) { m_timeLimitMs = milliseconds; }   // 0: none
    void SetTextLimit(size_t bytes) { m_textLimit = bytes; }                     // longest text a script makes
    size_t GetTextLimit() const { return m_textLimit; }
    size_t GetElementLimit() const { return IsRestricted() ? MaxElements / 10 : MaxElements; }
    uint64_t GetStepCount() const { return m_steps; }

    // ---- errors ---------------------------------------------------------------------------
    const ScriptError& GetLastError() const { return m_error; }
    void ClearError() { m_error.Clear(); }
    // Records a run-time error (place 0 = not known yet; the innermost node that knows its
    // place fills it in). Returns the code.
    int SetError(int code, const std::string& message, int line = 0, int column = 0);
    void SetErrorPlace(int line, int column);
    const char* GetErrorString(int code) const { return ScriptError::CodeText(code); }
    // The text of the error that the innermost `try` caught (errortext()).
    const std::string& GetCaughtError() const { return m_caught; }
    void SetCaughtError(std::string text) { m_caught = std::move(text); }

    // ---- current table, automation -------------------------------------------------------
    void SetCurrentTable(ScriptTable* table) { m_table = table; }
    ScriptTable* GetCurrentTable() const { return m_table; }
    void SetAutomation(std::shared_ptr<AutomationProvider> provider);
    AutomationProvider* GetAutomation() const { return m_automation.get(); }
    int GetComInitCount() const { return m_comInits; }
    void AddComInit(int delta) { m_comInits += delta; }

    // ---- parser support -----------------------------------------------------------------
    // While set, `eval` statements are kept by the parser instead of run.
    void SetKeepMode(bool keep) { m_keepMode = keep; }
    bool GetKeepMode() const { return m_keepMode; }
    // The value that `return` left for the running procedure.
    void SetReturnValue(std::unique_ptr<Ausdruck> value) { m_returnValue = std::move(value); }
    std::unique_ptr<Ausdruck> TakeReturnValue() { return std::move(m_returnValue); }
    // Makes `name` a variable of the running procedure (global at top level).
    int DeclareLocal(const std::string& name);

    // ---- date and time texts --------------------------------------------------------------
    // A 16-bit date field (day number of XDatum, 0 = none) as "dd.mm.yyyy"; a 32-bit date
    // field the same; a 16-bit time field (minutes after midnight plus one, 0 = none) as
    // "hh:mm". Values without a date or time give "".
    static std::string getdat(long value);
    static std::string getldat(long value);
    static std::string gettime(long value);

    // Date and time of a value in the 19-character form "dd.mm.yyyy hh:mm:ss"
    // (automation dates arrive so); -1 when the text is not of that form.
    static int ParseDateTimeText(const std::string& text, int& day, int& month, int& year, int& hour, int& minute,
                                 int& second);

protected:
    void RegisterBuiltins(const BuiltinFunction* table, size_t count);

private:
    friend class Symbol;
    void RelinkScopes();

    struct StringSlot {
        std::string text;
        uint8_t use = 0;
    };

    std::string m_name;
    ScriptRights m_rights;
    IOContext* m_io = nullptr;
    short m_errorOff = 0;
    short m_interactive = 0;

    std::vector<StringSlot> m_strings;
    std::vector<uint16_t> m_freeStrings;

    Scope m_global{this};
    Scope m_builtinScope{this};
    std::vector<std::unique_ptr<Scope>> m_locals;                         // running procedures, outermost first
    std::unordered_map<std::string, const BuiltinFunction*> m_builtins;   // by lower-case name

    ScriptError m_error;
    std::string m_caught;
    std::unique_ptr<Ausdruck> m_returnValue;
    ExecuteReturn m_unwind = EXEC_OK;
    bool m_errorReported = false;

    std::atomic<bool> m_stop{false};
    uint64_t m_steps = 0;
    uint64_t m_stepLimit = 0;
    uint32_t m_timeLimitMs = 0;
    std::chrono::steady_clock::time_point m_runStart;
    int m_runNesting = 0;
    int m_depth = 0;
    size_t m_textLimit = 16u * 1024u * 1024u;

    ScriptTable* m_table = nullptr;
    std::shared_ptr<AutomationProvider> m_automation;
    int m_comInits = 0;
    bool m_keepMode = false;

    friend class EvalContextFunc;
};
