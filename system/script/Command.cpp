/*
 * Runs parsed script statements and turns them back into text for listings. Execute evaluates
 * expressions through the EvalContext and answers with an ExecuteReturn: EXEC_OK lets the
 * enclosing block go on, anything else ends it and travels outwards until a statement handles it,
 * as while does with a break and try with an ordinary error. A null expression result means an
 * error or a pending jump, which Failed tells apart. Listing appends lines to a linked list whose
 * texts are counted strings of the context; FreeListing gives those back, so it has to run while
 * the context is alive.
 */
#include "Command.h"

#include "Ausdruck.h"
#include "EvalContext.h"

// ---- listing -----------------------------------------------------------------------------------

void FreeListing(ListingLine* head)
{
    // The head belongs to the caller and is not deleted: the lines after it go, its own text is
    // given back, and it is left empty, ready for AddLine again. NoString stands for no text and
    // holds no count.
    if (!head)
        return;
    ListingLine* p = head->next;
    while (p) {
        ListingLine* next = p->next;
        if (p->text != EvalContext::NoString && p->context)
            p->context->decusecount(p->text);
        delete p;
        p = next;
    }
    head->next = nullptr;
    if (head->text != EvalContext::NoString && head->context)
        head->context->decusecount(head->text);
    head->text = EvalContext::NoString;
}

void Command::AddLine(ListingLine* head, int indent, Command* command, const std::string& text, EvalContext* context)
{
    if (!head)
        return;
    // Walks from the head to find the end, so a line costs more the longer the listing already is.
    ListingLine* tail = head;
    while (tail->next)
        tail = tail->next;
    auto* line = new ListingLine;
    // indent is stored in 16 bits; a deeper one is cut to 32000 instead of wrapping.
    line->indent = static_cast<int16_t>(indent > 32000 ? 32000 : indent);
    line->command = command;
    line->context = context;
    line->text = context ? context->AddString(text) : EvalContext::NoString;
    tail->next = line;
}

// ---- Command -------------------------------------------------------------------------------

Command::~Command()
{
    delete m_breakExpression;
}

void Command::SetBreakExpression(Ausdruck* expression)
{
    // The command owns the expression. Setting the same pointer again must do nothing, or the
    // delete below would leave m_breakExpression dangling.
    if (expression == m_breakExpression)
        return;
    delete m_breakExpression;
    m_breakExpression = expression;
}

void Command::Listing(int indent, ListingLine* head, EvalContext* context)
{
    AddLine(head, indent, this, GetText(), context);
}

std::string PArgList::GetDescription() const
{
    std::string out = "(";
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (i)
            out += ',';
        out += m_names[i];
    }
    out += ')';
    return out;
}

uint16_t PArgList::getdescription(EvalContext* context) const
{
    return context ? context->AddString(GetDescription()) : EvalContext::NoString;
}

CommandInternal* CommandInternal::Instance()
{
    static CommandInternal instance;
    return &instance;
}

// ---- helpers ---------------------------------------------------------------------------------------

namespace {

// A failed expression inside a statement: the place of the statement when the expression
// knew none, and the result that the failure means.
ExecuteReturn Failed(EvalContext& context, const Command& command)
{
    // An unwinding jump is not an error, so it is passed on before the error is looked at.
    // Otherwise a fatal error becomes EXEC_STOP, which try lets through, and the rest become
    // EXEC_ERROR, which try can catch.
    ExecuteReturn jump = context.TakeUnwind();
    if (jump != EXEC_OK)
        return jump;
    context.SetErrorPlace(command.GetLine(), command.GetColumn());
    return context.GetLastError().IsFatal() ? EXEC_STOP : EXEC_ERROR;
}

std::string ArgsText(const std::vector<std::unique_ptr<Ausdruck>>& args)
{
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            out += ',';
        args[i]->AppendSource(out);
    }
    return out;
}

}   // namespace

// ---- block -----------------------------------------------------------------------------------

std::unique_ptr<Command> CommandBlock::TakeLast()
{
    if (m_commands.empty())
        return nullptr;
    std::unique_ptr<Command> last = std::move(m_commands.back());
    m_commands.pop_back();
    return last;
}

ExecuteReturn CommandBlock::Execute(EvalContext& context)
{
    for (const auto& command : m_commands) {
        // Commands go through ExecuteCommand rather than straight to Execute, so the context sees
        // each one, including those in nested blocks. The first result other than EXEC_OK ends the
        // block and is returned unchanged.
        ExecuteReturn r = context.ExecuteCommand(*command);
        if (r != EXEC_OK)
            return r;
    }
    return EXEC_OK;
}

void CommandBlock::Listing(int indent, ListingLine* head, EvalContext* context)
{
    for (const auto& command : m_commands)
        command->Listing(indent, head, context);
}

// ---- assignment ----------------------------------------------------------------------------------

CommandAssign::CommandAssign(int line, int column, std::string name, std::unique_ptr<Ausdruck> key,
                             std::unique_ptr<Ausdruck> value)
    : Command(line, column), m_name(std::move(name)), m_key(std::move(key)), m_value(std::move(value))
{
}

CommandAssign::~CommandAssign() = default;

ExecuteReturn CommandAssign::Execute(EvalContext& context)
{
    // The value is evaluated before the key, and the variable is made after both, so a failing
    // expression leaves the element untouched.
    std::unique_ptr<Ausdruck> value = m_value->Eval(context);
    if (!value)
        return Failed(context, *this);
    if (!m_key) {
        if (context.SetVariable(m_name, std::move(value)) != 0)
            return Failed(context, *this);
        return EXEC_OK;
    }
    std::unique_ptr<Ausdruck> key = m_key->Eval(context);
    if (!key)
        return Failed(context, *this);
    Symbol* symbol = context.MakeVariable(m_name);
    SymbolElement* element = symbol ? symbol->MakeElement(*key) : nullptr;
    if (!element) {
        context.SetError(SE_LIMIT, "Too many elements in '" + m_name + "'");
        return Failed(context, *this);
    }
    // Assigning an empty value clears the element's value but keeps the element in the symbol.
    if (value->GetKind() == AusdruckKind::Empty)
        element->value.reset();
    else
        element->value = std::move(value);
    return EXEC_OK;
}

std::string CommandAssign::GetText() const
{
    std::string out = m_name;
    if (m_key) {
        out += '[';
        m_key->AppendSource(out);
        out += ']';
    }
    out += ":=";
    m_value->AppendSource(out);
    return out;
}

// ---- call ------------------------------------------------------------------------------------------

CommandCall::CommandCall(int line, int column, std::string name, std::vector<std::unique_ptr<Ausdruck>> args,
                         Style style)
    : Command(line, column), m_name(std::move(name)), m_args(std::move(args)), m_style(style)
{
}

CommandCall::~CommandCall() = default;

ExecuteReturn CommandCall::Execute(EvalContext& context)
{
    std::vector<std::unique_ptr<Ausdruck>> values;
    values.reserve(m_args.size());
    // Arguments are evaluated from left to right and all before the call, so when one fails the
    // call is not made.
    for (const auto& a : m_args) {
        std::unique_ptr<Ausdruck> v = a->Eval(context);
        if (!v)
            return Failed(context, *this);
        values.push_back(std::move(v));
    }
    // The result is only tested for null and then dropped, since a call statement has no use for
    // it.
    std::unique_ptr<Ausdruck> result = context.Call(m_name, values);
    if (!result) {
        ExecuteReturn jump = context.TakeUnwind();
        if (jump != EXEC_OK)
            return jump;
        return Failed(context, *this);
    }
    return EXEC_OK;
}

std::string CommandCall::GetText() const
{
    // With arguments 1 and 2, f is written as "call f,1,2", "call f(1,2)" or "f(1,2)", by the
    // style the statement was made with.
    switch (m_style) {
    case CallComma: {
        std::string out = "call " + m_name;
        for (const auto& a : m_args) {
            out += ',';
            a->AppendSource(out);
        }
        return out;
    }
    case CallParen: return "call " + m_name + "(" + ArgsText(m_args) + ")";
    default: return m_name + "(" + ArgsText(m_args) + ")";
    }
}

// ---- if ----------------------------------------------------------------------------------------

CommandIf::~CommandIf() = default;

void CommandIf::AddBranch(std::unique_ptr<Ausdruck> condition, std::unique_ptr<CommandBlock> block)
{
    // Neither may be null: Execute and Listing use both without a test.
    m_branches.push_back(Branch{std::move(condition), std::move(block)});
}

Ausdruck* CommandIf::GetAusdruck() const
{
    return m_branches.empty() ? nullptr : m_branches[0].condition.get();
}

ExecuteReturn CommandIf::Execute(EvalContext& context)
{
    // Conditions are evaluated in order up to the first true one; later ones are not evaluated, so
    // their side effects do not happen.
    for (const auto& branch : m_branches) {
        std::unique_ptr<Ausdruck> value = branch.condition->Eval(context);
        if (!value) {
            ExecuteReturn jump = context.TakeUnwind();
            return jump != EXEC_OK ? jump : Failed(context, *this);
        }
        // A break inside the branch is returned from here as it is, so it reaches the enclosing
        // while.
        if (AusdruckTruth(*value))
            return branch.block->Execute(context);
    }
    if (m_else)
        return m_else->Execute(context);
    return EXEC_OK;
}

void CommandIf::Listing(int indent, ListingLine* head, EvalContext* context)
{
    for (size_t i = 0; i < m_branches.size(); ++i) {
        std::string head_text = (i == 0 ? "if " : "elseif ") + m_branches[i].condition->GetSourceText() + " then";
        // Only the opening line points to the command; the elseif, else and endif lines carry
        // null, so the statement itself appears once in the listing.
        AddLine(head, indent, i == 0 ? this : nullptr, head_text, context);
        m_branches[i].block->Listing(indent + 2, head, context);
    }
    if (m_else) {
        AddLine(head, indent, nullptr, "else", context);
        m_else->Listing(indent + 2, head, context);
    }
    AddLine(head, indent, nullptr, "endif", context);
}

std::string CommandIf::GetText() const
{
    return m_branches.empty() ? "if" : "if " + m_branches[0].condition->GetSourceText() + " then";
}

// ---- while -------------------------------------------------------------------------------------

CommandWhile::CommandWhile(int line, int column, std::unique_ptr<Ausdruck> condition,
                           std::unique_ptr<CommandBlock> body)
    : Command(line, column), m_condition(std::move(condition)), m_body(std::move(body))
{
}

CommandWhile::~CommandWhile() = default;

ExecuteReturn CommandWhile::Execute(EvalContext& context)
{
    for (;;) {
        // Tick runs before each condition, so even a loop with an empty body can be stopped by the
        // context. EXEC_STOP is not caught by try.
        if (!context.Tick()) {
            context.SetErrorPlace(m_line, m_column);
            return EXEC_STOP;
        }
        std::unique_ptr<Ausdruck> value = m_condition->Eval(context);
        if (!value) {
            ExecuteReturn jump = context.TakeUnwind();
            return jump != EXEC_OK ? jump : Failed(context, *this);
        }
        if (!AusdruckTruth(*value))
            return EXEC_OK;
        ExecuteReturn r = m_body->Execute(context);
        // Break ends this loop alone and turns into EXEC_OK, so an outer loop carries on. Return,
        // exit, quit and errors go further out.
        if (r == EXEC_BREAK)
            return EXEC_OK;
        if (r != EXEC_OK)
            return r;
    }
}

void CommandWhile::Listing(int indent, ListingLine* head, EvalContext* context)
{
    AddLine(head, indent, this, GetText(), context);
    m_body->Listing(indent + 2, head, context);
    AddLine(head, indent, nullptr, "endwhile", context);
}

std::string CommandWhile::GetText() const
{
    return "while " + m_condition->GetSourceText();
}

// ---- try -----------------------------------------------------------------------------------------

CommandTry::CommandTry(int line, int column, std::unique_ptr<CommandBlock> body, std::unique_ptr<CommandBlock> handler)
    : Command(line, column), m_body(std::move(body)), m_handler(std::move(handler))
{
}

ExecuteReturn CommandTry::Execute(EvalContext& context)
{
    ExecuteReturn r = m_body->Execute(context);
    // Only a non-fatal error is handled; return, break and the like pass through without running
    // the handler.
    if (r != EXEC_ERROR || context.GetLastError().IsFatal())
        return r;
    // The error text must be kept before ClearError wipes the error. Clearing comes before the
    // handler, so that it starts without the old error; its own result becomes that of the whole
    // try.
    context.SetCaughtError(context.GetLastError().Text());
    context.ClearError();
    return m_handler->Execute(context);
}

void CommandTry::Listing(int indent, ListingLine* head, EvalContext* context)
{
    AddLine(head, indent, this, "try", context);
    m_body->Listing(indent + 2, head, context);
    AddLine(head, indent, nullptr, "catch", context);
    m_handler->Listing(indent + 2, head, context);
    AddLine(head, indent, nullptr, "endtry", context);
}

// ---- procedure -----------------------------------------------------------------------------------

CommandProcedure::CommandProcedure(int line, int column, std::shared_ptr<ProcedureDef> definition)
    : Command(line, column), m_definition(std::move(definition))
{
}

ExecuteReturn CommandProcedure::Execute(EvalContext& context)
{
    // Executing the statement defines the procedure; its body does not run here. A built-in name
    // is refused, so a script cannot redefine a built-in this way.
    if (context.FindBuiltin(m_definition->name)) {
        context.SetError(SE_NO_FUNCTION, "'" + m_definition->name + "' is a built-in function", m_line, m_column);
        return EXEC_ERROR;
    }
    // The name goes into the global scope even when the statement stands inside another procedure.
    Symbol* symbol = context.GetGlobalScope()->Lookup(m_definition->name, 1);
    if (!symbol) {
        context.SetError(SE_LIMIT, "Too many symbols", m_line, m_column);
        return EXEC_ERROR;
    }
    // The command keeps its own share of the definition, so it can still be listed or executed
    // again.
    symbol->SetProcedure(m_definition);
    return EXEC_OK;
}

void CommandProcedure::Listing(int indent, ListingLine* head, EvalContext* context)
{
    AddLine(head, indent, this, GetText(), context);
    m_definition->body->Listing(indent + 2, head, context);
    AddLine(head, indent, nullptr, "endprocedure", context);
}

std::string CommandProcedure::GetText() const
{
    std::string out = "procedure " + m_definition->name;
    // Without parameters the parentheses are left out: "procedure f", but "procedure f(a,b)".
    if (m_definition->args && !m_definition->args->GetNames().empty())
        out += m_definition->args->GetDescription();
    return out;
}

// ---- return, jumps, local --------------------------------------------------------------------------

CommandReturn::CommandReturn(int line, int column, std::unique_ptr<Ausdruck> value)
    : Command(line, column), m_value(std::move(value))
{
}

CommandReturn::~CommandReturn() = default;

ExecuteReturn CommandReturn::Execute(EvalContext& context)
{
    // A bare return sets no value. EXEC_RETURN then travels out through blocks, if, while and try,
    // none of which stops it.
    if (m_value) {
        std::unique_ptr<Ausdruck> value = m_value->Eval(context);
        if (!value) {
            ExecuteReturn jump = context.TakeUnwind();
            return jump != EXEC_OK ? jump : Failed(context, *this);
        }
        context.SetReturnValue(std::move(value));
    }
    return EXEC_RETURN;
}

std::string CommandReturn::GetText() const
{
    return m_value ? "return " + m_value->GetSourceText() : "return";
}

std::string CommandJump::GetText() const
{
    switch (m_result) {
    case EXEC_BREAK: return "break";
    case EXEC_EXIT: return "exit";
    default: return "quit";
    }
}

ExecuteReturn CommandLocal::Execute(EvalContext& context)
{
    for (const auto& name : m_names) {
        // Names are declared in order; when one fails, those before it have already been declared.
        if (context.DeclareLocal(name) != 0) {
            context.SetErrorPlace(m_line, m_column);
            return EXEC_ERROR;
        }
    }
    return EXEC_OK;
}

std::string CommandLocal::GetText() const
{
    std::string out = "local ";
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (i)
            out += ',';
        out += m_names[i];
    }
    return out;
}

// ---- eval, print -----------------------------------------------------------------------------------

CommandEval::CommandEval(int line, int column, std::unique_ptr<Ausdruck> expression)
    : Command(line, column), m_expression(std::move(expression))
{
}

CommandEval::~CommandEval() = default;

ExecuteReturn CommandEval::Execute(EvalContext& context)
{
    // In keep mode the expression is not even evaluated, so any side effects are skipped along
    // with the output.
    if (context.GetKeepMode())
        return EXEC_OK;
    std::unique_ptr<Ausdruck> value = m_expression->Eval(context);
    if (!value) {
        ExecuteReturn jump = context.TakeUnwind();
        return jump != EXEC_OK ? jump : Failed(context, *this);
    }
    context.Output(value->GetValueText() + "\n");
    return EXEC_OK;
}

std::string CommandEval::GetText() const
{
    return "eval " + m_expression->GetSourceText();
}

CommandPrint::CommandPrint(int line, int column, std::vector<std::unique_ptr<Ausdruck>> values)
    : Command(line, column), m_values(std::move(values))
{
}

CommandPrint::~CommandPrint() = default;

ExecuteReturn CommandPrint::Execute(EvalContext& context)
{
    // The line is gathered first and sent in one piece, so a failing value prints nothing, not
    // even the values before it.
    std::string text;
    for (const auto& e : m_values) {
        std::unique_ptr<Ausdruck> value = e->Eval(context);
        if (!value) {
            ExecuteReturn jump = context.TakeUnwind();
            return jump != EXEC_OK ? jump : Failed(context, *this);
        }
        value->AppendValue(text);
        // Tested after each value, before the newline: with a limit of 100, 100 characters pass
        // and 101 fail. A print with many values thus stops early instead of growing to its full
        // length.
        if (text.size() > context.GetTextLimit()) {
            context.SetError(SE_TOO_LONG, "Output line too long", m_line, m_column);
            return EXEC_ERROR;
        }
    }
    text += '\n';
    context.Output(text);
    return EXEC_OK;
}

std::string CommandPrint::GetText() const
{
    return m_values.empty() ? "print" : "print " + ArgsText(m_values);
}
