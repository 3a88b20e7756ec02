/*
 * Holds the state a running script works on: variables, procedures, shared strings, limits and the
 * last error. RunProgram and CallProcedure open a run, and only the outermost one resets the step
 * count, the clock and the stop request. Statements pass through ExecuteCommand, which charges a
 * step through Tick and calls the debugger hooks, while Call runs a built-in or a script
 * procedure. Failures are stored by SetError and travel up as null or as an ExecuteReturn. A quit,
 * exit or stop inside a called procedure is carried past the expression in m_unwind.
 */
#include "EvalContext.h"

#include "AusdruckList.h"
#include "String.h"
#include "XDatum.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}   // namespace

EvalContext::EvalContext(const char* name, ScriptRights rights) : m_name(name ? name : ""), m_rights(rights)
{
    // Restricted scripts get a budget of 1,000,000 steps, 10 seconds and 1 MiB for texts. In Tick,
    // a step or time limit of 0 means no limit.
    if (rights == ScriptRights::Restricted) {
        m_stepLimit = 1000000;
        m_timeLimitMs = 10000;
        m_textLimit = 1024u * 1024u;
    }
    m_runStart = std::chrono::steady_clock::now();
    RelinkScopes();
}

EvalContext::~EvalContext()
{
    // Objects held by variables go before the automation provider is closed.
    m_locals.clear();
    // A pending return value can hold an object just like a variable, so it has to go before the
    // provider is closed too.
    m_returnValue.reset();
    for (size_t i = 0; i < m_global.GetCount(); ++i) {
        Symbol* s = m_global.GetSymbol(i);
        s->SetValue(nullptr);
        s->ClearElements();
    }
    // Gives back each counted initialisation with one Uninitialize call.
    while (m_comInits > 0 && m_automation) {
        m_automation->Uninitialize();
        --m_comInits;
    }
}

// Links the scopes as global, then locals from innermost to outermost, then built-ins. With
// procedure A calling B the chain is global, B, A, built-ins. It must run after each push or pop
// on m_locals, or the chain keeps pointing to a scope that is gone.
void EvalContext::RelinkScopes()
{
    Scope* previous = &m_global;
    for (auto it = m_locals.rbegin(); it != m_locals.rend(); ++it) {
        previous->SetNext(it->get());
        previous = it->get();
    }
    previous->SetNext(&m_builtinScope);
    m_builtinScope.SetNext(nullptr);
}

// ---- output ----------------------------------------------------------------------------------

short EvalContext::ErrorOutputoff(short off)
{
    // The old setting is returned so that a caller can switch output off for a while and then
    // restore what was there before.
    short old = m_errorOff;
    m_errorOff = off;
    return old;
}

short EvalContext::SetInteractive(short on)
{
    short old = m_interactive;
    m_interactive = on;
    return old;
}

void EvalContext::Output(const char* text)
{
    if (m_io && text)
        m_io->Output(text);
}

void EvalContext::OutputError(const char* text)
{
    // The switch silences only the text; the error itself stays in m_error.
    if (m_io && text && !m_errorOff)
        m_io->OutputError(text);
}

int EvalContext::Input(std::string& line)
{
    line.clear();
    if (!m_interactive || !m_io)
        return -1;
    // Flushed first so that a prompt is visible before the script waits for the line.
    m_io->Flush();
    return m_io->Input(line);
}

// ---- string table ------------------------------------------------------------------------------

uint16_t EvalContext::AddString(const char* text, size_t length)
{
    uint16_t index;
    // Freed slots are used again before the table grows. New indexes stay below NoString, so that
    // value can safely signal a full table.
    if (!m_freeStrings.empty()) {
        index = m_freeStrings.back();
        m_freeStrings.pop_back();
    } else if (m_strings.size() < NoString) {
        m_strings.emplace_back();
        index = static_cast<uint16_t>(m_strings.size() - 1);
    } else {
        return NoString;
    }
    StringSlot& slot = m_strings[index];
    // Cut to what GetStringLength can return in 16 bits: of 70000 characters the first 65535 are
    // kept.
    if (length > 65535)
        length = 65535;
    slot.text.assign(text ? text : "", text ? length : 0);
    slot.use = 1;
    return index;
}

int EvalContext::incusecount(uint16_t index)
{
    // The count has 8 bits; at 255 the call is refused, as one more would wrap it to 0. After -1
    // the caller holds no additional use and must not give one back.
    if (index >= m_strings.size() || m_strings[index].use == 0 || m_strings[index].use == 255)
        return -1;
    ++m_strings[index].use;
    return 0;
}

void EvalContext::decusecount(uint16_t index)
{
    // Without the test for 0 a surplus call would wrap the count to 255.
    if (index >= m_strings.size() || m_strings[index].use == 0)
        return;
    // The last user frees the slot, and AddString may hand the same index to another text. An
    // index must not be used after its own decusecount.
    if (--m_strings[index].use == 0) {
        m_strings[index].text.clear();
        m_strings[index].text.shrink_to_fit();
        m_freeStrings.push_back(index);
    }
}

const char* EvalContext::GetString(uint16_t index) const
{
    // The pointer belongs to the table; use it only until the table changes next. An unknown index
    // reads as an empty text.
    return index < m_strings.size() ? m_strings[index].text.c_str() : "";
}

uint16_t EvalContext::GetStringLength(uint16_t index) const
{
    return index < m_strings.size() ? static_cast<uint16_t>(m_strings[index].text.size()) : 0;
}

uint8_t EvalContext::GetUseCount(uint16_t index) const
{
    return index < m_strings.size() ? m_strings[index].use : 0;
}

// ---- variables -------------------------------------------------------------------------------------

Symbol* EvalContext::FindVariable(const std::string& name)
{
    // Only the innermost procedure's locals are searched, then the globals. A called procedure
    // therefore does not see the locals of its caller.
    if (!m_locals.empty())
        if (Symbol* s = m_locals.back()->Lookup(name, 0))
            return s;
    return m_global.Lookup(name, 0);
}

Symbol* EvalContext::MakeVariable(const std::string& name)
{
    if (Symbol* s = FindVariable(name))
        return s;
    // An unknown name becomes a global even inside a procedure; a local has to come from a
    // parameter or DeclareLocal.
    Symbol* s = m_global.Lookup(name, 1);
    if (!s)
        SetError(SE_LIMIT, "Too many variables");
    return s;
}

int EvalContext::SetVariable(const std::string& name, std::unique_ptr<Ausdruck> value)
{
    // A null value is allowed and leaves the variable without one. Anything that still needs
    // evaluating is refused, so reading a variable never runs script code.
    if (value && !value->IsValue()) {
        SetError(SE_TYPE, "Only values can be stored in '" + name + "'");
        return -1;
    }
    Symbol* s = MakeVariable(name);
    if (!s)
        return -1;
    s->SetValue(std::move(value));
    return 0;
}

int EvalContext::SetVariable(const char* name, Ausdruck* value)
{
    // Ownership is taken before the first check, so the value is freed on each failing path and
    // the caller must not delete it.
    std::unique_ptr<Ausdruck> owned(value);
    if (!name)
        return -1;
    return SetVariable(std::string(name), std::move(owned));
}

int EvalContext::SetString(const char* name, const char* text)
{
    return SetVariable(name, new AusdruckString(text));
}

int EvalContext::SetString(const char* name, const String& text)
{
    return SetVariable(name, new AusdruckString(text));
}

int EvalContext::SetLong(const char* name, int32_t value)
{
    return SetVariable(name, new AusdruckLong(value));
}

const Ausdruck* EvalContext::GetVariable(const char* name)
{
    if (!name)
        return nullptr;
    Symbol* s = FindVariable(name);
    // Null means either an unknown name or a variable without a value. The result still belongs to
    // the variable.
    return s ? s->GetValue() : nullptr;
}

int EvalContext::GetLongVariable(const char* name, int32_t& value)
{
    const Ausdruck* v = GetVariable(name);
    if (!v)
        return -1;
    switch (v->GetKind()) {
    case AusdruckKind::Long: value = static_cast<const AusdruckLong*>(v)->GetValue(); return 0;
    case AusdruckKind::Datum: value = static_cast<int32_t>(static_cast<const AusdruckDatum*>(v)->GetValue()); return 0;
    case AusdruckKind::Double: {
        double d = static_cast<const AusdruckDouble*>(v)->GetValue();
        // Written as a negated range so that NaN fails as well. The bounds allow for the cut of
        // the fraction: 2147483647.9 becomes 2147483647, while 2147483648.0 gives -1 and leaves
        // value unchanged.
        if (!(d > double(INT32_MIN) - 1 && d < double(INT32_MAX) + 1))
            return -1;
        value = static_cast<int32_t>(d);
        return 0;
    }
    case AusdruckKind::String: {
        String s(static_cast<const AusdruckString*>(v)->GetValue().c_str(), 0);
        value = s.ZLWrite();
        return 0;
    }
    default: return -1;
    }
}

int EvalContext::GetTextVariable(const char* name, std::string& text)
{
    const Ausdruck* v = GetVariable(name);
    if (!v)
        return -1;
    text = v->GetValueText();
    return 0;
}

int EvalContext::DeleteVariable(const char* name)
{
    if (!name)
        return -1;
    // Removes the local first; a global of the same name then survives and becomes visible again.
    if (!m_locals.empty() && m_locals.back()->Remove(name))
        return 0;
    return m_global.Remove(name) ? 0 : -1;
}

int EvalContext::DeclareLocal(const std::string& name)
{
    // At top level there is no local scope, so the declaration makes or finds a global.
    if (m_locals.empty()) {
        return MakeVariable(name) ? 0 : -1;
    }
    if (!m_locals.back()->Lookup(name, 1)) {
        SetError(SE_LIMIT, "Too many variables");
        return -1;
    }
    return 0;
}

// ---- procedures -------------------------------------------------------------------------------------

void EvalContext::RegisterBuiltins(const BuiltinFunction* table, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Only pointers are stored, so the table must outlive the context. Its names must be in
        // lower case, because FindBuiltin lowers the name it looks for.
        m_builtins[table[i].name] = &table[i];
        if (Symbol* s = m_builtinScope.Lookup(table[i].name, 1))
            s->SetBuiltin(&table[i]);
    }
}

const BuiltinFunction* EvalContext::FindBuiltin(const std::string& name) const
{
    if (m_builtins.empty())
        return nullptr;
    auto found = m_builtins.find(Lower(name));
    return found == m_builtins.end() ? nullptr : found->second;
}

Symbol* EvalContext::FindProcedure(const std::string& name)
{
    // Built-ins come first, in the same order as in Call, so a script procedure with a built-in's
    // name is not reached.
    if (FindBuiltin(name))
        return m_builtinScope.Lookup(Lower(name), 0);
    Symbol* s = m_global.Lookup(name, 0);
    return s && s->GetProcedure() ? s : nullptr;
}

bool EvalContext::HasProcedure(const char* name)
{
    if (!name)
        return false;
    // Answers for procedures defined by scripts; a built-in name alone gives false.
    Symbol* s = m_global.Lookup(name, 0);
    return s && s->GetProcedure();
}

bool EvalContext::EnterDepth()
{
    // Every true result needs one LeaveDepth; after false nothing was counted.
    if (m_depth >= MaxDepth) {
        SetError(SE_DEPTH, "Procedures or expressions nested more than " + std::to_string(MaxDepth) + " deep");
        return false;
    }
    ++m_depth;
    return true;
}

std::unique_ptr<Ausdruck> EvalContext::Call(const std::string& name, std::vector<std::unique_ptr<Ausdruck>>& args)
{
    // Each call costs a step, so recursion also runs into the limits. Null tells the caller that
    // the expression cannot go on, because of an error or a pending m_unwind.
    if (!Tick())
        return nullptr;
    if (const BuiltinFunction* b = FindBuiltin(name)) {
        if (b->needsFullRights && IsRestricted()) {
            SetError(SE_NOT_ALLOWED, std::string(b->name) + " is not allowed in a restricted script");
            return nullptr;
        }
        int n = static_cast<int>(args.size());
        // A negative maxArgs means no upper limit.
        if (n < b->minArgs || (b->maxArgs >= 0 && n > b->maxArgs)) {
            SetError(SE_ARGUMENTS, std::string("Wrong number of arguments for ") + b->name + b->arguments);
            return nullptr;
        }
        std::unique_ptr<Ausdruck> result = b->proc(*this, args);
        // Gives a reason to a null result when the built-in set no error itself.
        if (!result && !m_error.IsSet())
            SetError(SE_ARGUMENTS, std::string(b->name) + " failed");
        return result;
    }
    Symbol* symbol = m_global.Lookup(name, 0);
    // The shared_ptr keeps the definition alive while it runs, even if the body redefines or
    // deletes its own name.
    std::shared_ptr<ProcedureDef> def = symbol ? symbol->GetProcedure() : nullptr;
    if (!def) {
        SetError(SE_NO_FUNCTION, "Unknown procedure or function '" + name + "'");
        return nullptr;
    }
    // Fewer arguments than parameters are accepted: with three parameters and two arguments the
    // third exists without a value.
    size_t params = def->args ? def->args->GetNames().size() : 0;
    if (args.size() > params) {
        SetError(SE_ARGUMENTS, "Too many arguments for procedure '" + name + "'");
        return nullptr;
    }
    // Entered after all the checks, so no return lies between here and LeaveDepth.
    if (!EnterDepth())
        return nullptr;

    auto local = std::make_unique<Scope>(this);
    for (size_t i = 0; i < params; ++i) {
        Symbol* p = local->Lookup(def->args->GetNames()[i], 1);
        if (p && i < args.size())
            p->SetValue(std::move(args[i]));
    }
    // The caller may have a return value pending. It is set aside so that this body starts without
    // one, and put back after the result has been taken.
    std::unique_ptr<Ausdruck> savedReturn = std::move(m_returnValue);
    m_locals.push_back(std::move(local));
    RelinkScopes();
    if (m_io)
        m_io->StoreStackCommand(def->body.get());
    ExecuteReturn r = def->body->Execute(*this);
    if (m_io)
        m_io->ReStoreStackCommand();
    // The popped scope is destroyed at once while the chain still points to it, so relinking has
    // to follow directly.
    m_locals.pop_back();
    RelinkScopes();
    LeaveDepth();
    std::unique_ptr<Ausdruck> result = std::move(m_returnValue);
    m_returnValue = std::move(savedReturn);

    switch (r) {
    case EXEC_OK:
    case EXEC_RETURN:
        // A procedure that returns nothing yields an empty value, which keeps null free for
        // failure.
        if (!result)
            result = std::make_unique<AusdruckEmpty>();
        return result;
    case EXEC_ERROR: return nullptr;
    default:
        // quit, exit or stop inside the procedure end the whole script.
        m_unwind = r;
        return nullptr;
    }
}

int EvalContext::CallProcedure(const char* name, AusdruckList* args, ScriptError* error)
{
    if (!name) {
        SetError(SE_NO_FUNCTION, "No procedure name");
        if (error)
            *error = m_error;
        return SE_NO_FUNCTION;
    }
    // A call made from a running script goes on using that script's steps and time, so nesting
    // cannot renew the limits.
    bool outer = m_runNesting == 0;
    if (outer) {
        m_steps = 0;
        m_runStart = std::chrono::steady_clock::now();
        ClearStop();
        m_unwind = EXEC_OK;
    }
    ClearError();
    ++m_runNesting;
    std::vector<std::unique_ptr<Ausdruck>> values;
    bool ok = true;
    if (args) {
        for (size_t i = 0; i < args->GetCount(); ++i) {
            // Arguments are evaluated from left to right in the caller's scope, and the first
            // failure prevents the call. The list stays with the caller.
            std::unique_ptr<Ausdruck> v = args->Get(i)->Eval(*this);
            if (!v) {
                ok = false;
                break;
            }
            values.push_back(std::move(v));
        }
    }
    std::unique_ptr<Ausdruck> result;
    if (ok)
        result = Call(name, values);
    ExecuteReturn jump = TakeUnwind();
    --m_runNesting;
    // A procedure that ended with quit or exit has no result but counts as success; a stop is
    // reported as an error.
    if (!result && jump != EXEC_QUIT && jump != EXEC_EXIT) {
        if (!m_error.IsSet())
            SetError(SE_STOPPED, "The script was stopped");
        // The flag keeps an error from being written twice when it passes through nested runs;
        // SetError clears it for each new error.
        if (!m_errorReported) {
            m_errorReported = true;
            OutputError(m_error.Text().c_str());
        }
        if (error)
            *error = m_error;
        return m_error.code;
    }
    if (error)
        error->Clear();
    return 0;
}

// ---- running ------------------------------------------------------------------------------------------

ExecuteReturn EvalContext::RunProgram(CommandBlock& program)
{
    bool outer = m_runNesting == 0;
    if (outer) {
        m_steps = 0;
        m_runStart = std::chrono::steady_clock::now();
        ClearStop();
        m_unwind = EXEC_OK;
    }
    ClearError();
    ++m_runNesting;
    if (m_io)
        m_io->StoreStackCommand(&program);
    ExecuteReturn r = program.Execute(*this);
    if (m_io)
        m_io->ReStoreStackCommand();
    --m_runNesting;
    // A return at the top level is just a normal end of the program.
    if (r == EXEC_RETURN)
        r = EXEC_OK;
    if ((r == EXEC_ERROR || r == EXEC_STOP)) {
        if (!m_error.IsSet())
            SetError(SE_STOPPED, "The script was stopped");
        if (!m_errorReported) {
            m_errorReported = true;
            OutputError(m_error.Text().c_str());
        }
    }
    // Flushed only when the outermost run ends; inner runs share its output.
    if (m_io && outer)
        m_io->Flush();
    return r;
}

ExecuteReturn EvalContext::ExecuteCommand(Command& command)
{
    // A limit or stop request ends the statement before the hooks, so AfterExecute is not called
    // without its PreExecute.
    if (!Tick()) {
        SetErrorPlace(command.GetLine(), command.GetColumn());
        return EXEC_STOP;
    }
    // A local copy sends both hooks to the same object even if the statement changes m_io.
    IOContext* io = m_io;
    if (io) {
        if (Ausdruck* condition = command.GetBreakExpression()) {
            // Tracing is forbidden during the break condition, so procedures it calls do not stop
            // in the debugger. If it was already forbidden, the condition is skipped.
            short old = io->ForbidTrace(1);
            if (old == 0) {
                ScriptError saved = m_error;
                bool reported = m_errorReported;
                std::unique_ptr<Ausdruck> v = condition->Eval(*this);
                if (v && AusdruckTruth(*v))
                    io->TraceOn();
                // A failing condition must not look like an error of the script, so the earlier
                // error state is put back. Steps spent in the condition still count.
                m_error = saved;
                m_errorReported = reported;
            }
            io->ForbidTrace(old);
        }
        io->PreExecute(&command);
    }
    ExecuteReturn r;
    if (!EnterDepth()) {
        SetErrorPlace(command.GetLine(), command.GetColumn());
        r = EXEC_STOP;
    } else {
        r = command.Execute(*this);
        LeaveDepth();
    }
    // The innermost failing statement gets here first, and SetErrorPlace keeps the place it sets;
    // enclosing statements change nothing.
    if (r == EXEC_ERROR)
        SetErrorPlace(command.GetLine(), command.GetColumn());
    if (io) {
        // The debugger has the last word on the result. When it turns the statement into a stop, a
        // message is added unless an error is already there.
        ExecuteReturn after = io->AfterExecute(&command, r);
        if (after == EXEC_STOP && r != EXEC_STOP && !m_error.IsSet())
            SetError(SE_STOPPED, "Stopped by the user", command.GetLine(), command.GetColumn());
        r = after;
    }
    return r;
}

bool EvalContext::Tick()
{
    ++m_steps;
    // The flag is atomic so that another thread can request the stop. Relaxed order is enough, as
    // no other data depends on it.
    if (m_stop.load(std::memory_order_relaxed)) {
        SetError(SE_STOPPED, "The script was stopped");
        return false;
    }
    // Exactly m_stepLimit steps are allowed; the next one fails.
    if (m_stepLimit && m_steps > m_stepLimit) {
        SetError(SE_LIMIT, "The script ran more than " + std::to_string(m_stepLimit) + " steps");
        return false;
    }
    // The clock is read only at steps 256, 512 and so on to keep the check cheap. A single long
    // step is therefore not interrupted; the limit takes effect at a later check.
    if (m_timeLimitMs && (m_steps & 255) == 0) {
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_runStart);
        if (elapsed.count() > static_cast<long long>(m_timeLimitMs)) {
            SetError(SE_LIMIT, "The script ran longer than " + std::to_string(m_timeLimitMs) + " ms");
            return false;
        }
    }
    return true;
}

// ---- errors ---------------------------------------------------------------------------------------------

int EvalContext::SetError(int code, const std::string& message, int line, int column)
{
    // A new error replaces the old one completely and counts as not yet reported.
    m_error.code = code;
    m_error.message = message;
    m_error.line = line;
    m_error.column = column;
    m_errorReported = false;
    return code;
}

void EvalContext::SetErrorPlace(int line, int column)
{
    // Fills in a place only where none is known, so a more exact one is never overwritten.
    if (m_error.IsSet() && m_error.line == 0 && line > 0) {
        m_error.line = line;
        m_error.column = column;
    }
}

void EvalContext::SetAutomation(std::shared_ptr<AutomationProvider> provider)
{
    // The outstanding initialisations belong to the old provider and must be given back before it
    // is replaced.
    while (m_comInits > 0 && m_automation) {
        m_automation->Uninitialize();
        --m_comInits;
    }
    m_automation = std::move(provider);
}

// ---- date and time texts ---------------------------------------------------------------------------

std::string EvalContext::getdat(long value)
{
    return getldat(value);
}

std::string EvalContext::getldat(long value)
{
    // Zero and negative values give an empty text. The upper bound matters where long has 64 bits,
    // since the cast below would cut larger values.
    if (value <= 0 || static_cast<unsigned long>(value) > 0xFFFFFFFFul)
        return std::string();
    int d, m, y;
    XDatum::SplitValue(static_cast<uint32_t>(value), &d, &m, &y);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

std::string EvalContext::gettime(long value)
{
    // The value is the minute of the day plus 1, which leaves 0 for no time. 1 gives "00:00", 811
    // gives "13:30" and 1441 gives "24:00".
    if (value <= 0 || value > 24 * 60 + 1)
        return std::string();
    long minutes = value - 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", minutes / 60, minutes % 60);
    return buf;
}

int EvalContext::ParseDateTimeText(const std::string& text, int& day, int& month, int& year, int& hour, int& minute,
                                   int& second)
{
    // Checks only the shape, so "99.99.0000 99:99:99" is accepted and the caller has to test the
    // ranges. On -1 the output arguments are unchanged.
    if (text.size() != 19)
        return -1;
    static const char pattern[] = "dd.mm.yyyy hh:mm:ss";
    for (size_t i = 0; i < 19; ++i) {
        char p = pattern[i];
        char c = text[i];
        bool digit = c >= '0' && c <= '9';
        // Separators must match exactly; the letters of the pattern merely mark places where a
        // digit is required.
        if (p == '.' || p == ' ' || p == ':') {
            if (c != p)
                return -1;
        } else if (!digit) {
            return -1;
        }
    }
    // Needs no check of its own, as the loop above has proved these places to be digits. In
    // "05.03.2024 13:30:00" num(6, 4) gives 2024.
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v * 10 + (text[at + i] - '0');
        return v;
    };
    day = num(0, 2);
    month = num(3, 2);
    year = num(6, 4);
    hour = num(11, 2);
    minute = num(14, 2);
    second = num(17, 2);
    return 0;
}
