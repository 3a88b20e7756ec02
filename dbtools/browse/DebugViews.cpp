/*
 * Builds the text lines that debugger dialogs show and carries out the edits typed there, working
 * on the evaluation context and parser passed in and keeping no state of its own. Values turn into
 * text through one helper, and finished lines are cut to a fixed room. A typed edit is compiled,
 * then evaluated with tracing forbidden, and stored only if both steps succeed. The line order of
 * the variable listing matters, because an edit names an array element by its line number there.
 */
#include "DebugViews.h"

#include "IOContext.h"
#include "ScriptScope.h"

namespace debugviews {

namespace {

// GetText puts the text into a string slot of the context and returns the slot's index. The text
// is copied out before decusecount gives that use back, because the slot need not keep it
// afterwards. A null value gives an empty text.
std::string ValueText(const Ausdruck* value, EvalContext& context)
{
    if (!value)
        return std::string();
    uint16_t index = value->GetText(&context);
    std::string text = context.GetString(index);
    context.decusecount(index);
    return text;
}

// Forbids tracing in the context's IOContext for a scope, so that the debugger's own
// evaluations do not stop in the debugger.
class NoTrace {
public:
    explicit NoTrace(EvalContext& context) : m_io(context.GetIOContext())
    {
        if (m_io)
            m_old = m_io->ForbidTrace(1);
    }
    ~NoTrace()
    {
        if (m_io)
            m_io->ForbidTrace(m_old);
    }
    NoTrace(const NoTrace&) = delete;
    NoTrace& operator=(const NoTrace&) = delete;

private:
    IOContext* m_io;
    short m_old = 0;
};

}   // namespace

std::string Bounded(std::string text, size_t room)
{
    if (text.size() > room)
        text.resize(room);
    return text;
}

std::vector<std::string> SymbolLines(EvalContext& context, int view)
{
    std::vector<std::string> lines;
    if (view == Strings) {
        for (uint16_t i = 0; i < context.GetStringSlotCount(); ++i) {
            uint8_t use = context.GetUseCount(i);
            if (use == 0)
                continue;
            // The text is cut to 900 before the count is added, so a long string cannot push the
            // count off the line: 2000 characters with 3 uses give 900 + tab + "(3)", 904 in all.
            lines.push_back(Bounded(Bounded(context.GetString(i), NameRoom) + "\t(" + std::to_string(use) + ")"));
        }
        return lines;
    }
    for (Scope* scope = context.GetFirstScope(); scope; scope = scope->GetNext()) {
        for (size_t i = 0; i < scope->GetCount(); ++i) {
            Symbol* symbol = scope->GetSymbol(i);
            std::string name = Bounded(symbol->GetName(), NameRoom);
            if (view == Variables) {
                lines.push_back(
                    Bounded(name + "\t(" + Bounded(ValueText(symbol->GetValue(), context), ValueRoom) + ")"));
            } else if (symbol->GetBody()) {
                lines.push_back(name + "\t" + (symbol->IsInternal() ? "(internal)" : ""));
            }
        }
    }
    return lines;
}

std::vector<std::string> VariableLines(EvalContext& context, const std::string& name)
{
    Symbol* symbol = context.GetFirstScope()->Lookup(name, 0);
    if (!symbol)
        return {"---Not defined---"};
    std::vector<std::string> lines;
    lines.push_back(Bounded("Content:\t" + (symbol->GetValue() ? ValueText(symbol->GetValue(), context) : "-n.d.-")));
    const char* procedure = !symbol->GetBody() ? "-n.d.-" : symbol->IsInternal() ? "intern" : "defined";
    lines.push_back(std::string("Procedure:\t") + procedure);
    for (size_t i = 0; i < symbol->GetElementCount(); ++i) {
        SymbolElement* e = symbol->GetElement(i);
        std::string value = e->value ? ValueText(e->value.get(), context) : "-n.d.-";
        lines.push_back(Bounded("[" + ValueText(e->key.get(), context) + "]\t" + value));
    }
    return lines;
}

std::unique_ptr<Ausdruck> CompileTypedExpression(DBParser& parser, const std::string& text)
{
    // The keep switch goes back as it was: the debug parser is often the console's own, whose
    // typed `eval` lines must still run.
    int32_t keep = parser.GetKeep();
    parser.SetKeep(1);
    std::string script = "eval " + text + "\nquit\n";
    parser.lexstringdo(script.data(), long(script.size()));
    int accepted = parser.yyparse();
    parser.lexendstringdo();
    parser.SetKeep(keep);
    // Taken even after a failed parse, so that no kept statement stays behind in the parser. The
    // command is deleted on return, which is why the caller gets a clone of its expression.
    std::unique_ptr<Command> kept(parser.TakeKeptStatement());
    if (!accepted || !kept || !kept->GetAusdruck())
        return nullptr;
    return kept->GetAusdruck()->Clone();
}

std::string SetVariable(EvalContext& context, DBParser& parser, const std::string& name, int selectedLine,
                        const std::string& typed)
{
    Symbol* symbol = context.GetFirstScope()->Lookup(name, 0);
    if (!symbol)
        return std::string();
    NoTrace noTrace(context);
    std::unique_ptr<Ausdruck> expression = CompileTypedExpression(parser, typed);
    if (!expression)
        return "Invalid expression!";
    std::unique_ptr<Ausdruck> value(expression->Evaluate(&context));
    // A missing value without an error code is reported as a syntax error, so the user still gets
    // a text. The old value is untouched up to here.
    if (!value || expression->GetError() != 0)
        return context.GetErrorString(expression->GetError() ? expression->GetError() : int(SE_SYNTAX));
    if (selectedLine >= 2) {
        SymbolElement* element = symbol->GetElement(size_t(selectedLine - 2));
        if (element)
            element->value = std::move(value);
    } else {
        symbol->SetValue(std::move(value));
    }
    return std::string();
}

std::string WatchLine(const Ausdruck& expression, EvalContext& context)
{
    std::string line = expression.GetSourceText() + "=";
    // Evaluation leaves its error code in the expression, so a copy is evaluated and the watched
    // expression stays as it was.
    std::unique_ptr<Ausdruck> copy(expression.Copy());
    std::unique_ptr<Ausdruck> value(copy->Evaluate(&context));
    if (!value || copy->GetError() != 0)
        return Bounded(line + "???");
    return Bounded(line + ValueText(value.get(), context));
}

bool GlobalBreakpointHolds(AusdruckList& list, EvalContext* context)
{
    if (!context)
        return false;
    // The list itself keeps the position of the walk. An expression that fails counts as false and
    // the walk goes on; those after the first true one are not evaluated.
    for (Ausdruck* e = list.First(); e; e = list.Next()) {
        std::unique_ptr<Ausdruck> value(e->Evaluate(context));
        bool holds = value && e->GetError() == 0 && value->IsTrue(context);
        if (holds)
            return true;
    }
    return false;
}

}   // namespace debugviews
