// What the command and debug windows rely on: the hooks around statements, breakpoints,
// stepping, listings, the keep switch, scopes, symbols and the string table.
#include "AusdruckList.h"
#include "ScriptTestHost.h"

#include <gtest/gtest.h>

namespace {

// A debugger without windows: stops where the command window would, and records what it saw.
class TraceIO : public RecordingIO {
public:
    // Must be set before the first statement runs: PreExecute evaluates the global conditions
    // against it and Stop reads `watch` from it.
    EvalContext* context = nullptr;
    std::vector<std::string> executed;   // every PreExecute, as the statement's text
    std::vector<std::string> stops;      // statements the debugger stood before
    std::vector<std::string> seen;       // the value of `watch` at each stop
    int stackDepth = 0;
    int maxStack = 0;
    // While true, the next PreExecute stops whatever the statement's flags say. Stop sets it anew
    // from the user's action each time.
    bool trace = false;
    AusdruckList global;   // global breakpoint conditions
    // What the user does at each stop: 's' single step, 'o' step over, 'g' go.
    std::string actions;

    // Records the statement first, even while tracing is forbidden, and then stops if a global
    // condition, a breakpoint, tracing or the stop-once mark asks for it.
    void PreExecute(Command* c) override
    {
        executed.push_back(c->GetText());
        bool hit = false;
        if (!m_traceForbidden) {
            // A condition may call a script procedure, whose statements come back through
            // PreExecute. With tracing forbidden they neither stop nor restart the First/Next walk
            // that is under way on this same list.
            short old = ForbidTrace(1);
            for (Ausdruck* e = global.First(); e && !hit; e = global.Next()) {
                std::unique_ptr<Ausdruck> v(e->Evaluate(context));
                // A condition without a value or with an error counts as no hit, so a name that is
                // still undefined early in the script does no harm.
                hit = v && e->GetError() == 0 && AusdruckTruth(*v);
            }
            ForbidTrace(old);
        }
        uint16_t flags = c->GetFlags();
        if (!m_traceForbidden &&
            ((flags & Command::FLAG_BREAKPOINT) || trace || (flags & Command::FLAG_STOP_ONCE) || hit)) {
            // The mark must go before Stop runs. Stop may add FLAG_STOP_AFTER to the statement,
            // and writing back this older copy of the flags afterwards would lose it.
            c->SetFlags(flags & ~Command::FLAG_STOP_ONCE);
            Stop(c);
        }
    }
    // Completes a step over. Stop marked the statement; once it has ended, with everything it
    // called, the mark comes off and tracing resumes, so the following statement stops. The result
    // is passed on unchanged.
    ExecuteReturn AfterExecute(Command* c, ExecuteReturn r) override
    {
        if (c->GetFlags() & Command::FLAG_STOP_AFTER) {
            c->SetFlags(c->GetFlags() & ~Command::FLAG_STOP_AFTER);
            trace = true;
        }
        return r;
    }
    void TraceOn() override { trace = true; }
    void TraceOff() override { trace = false; }
    // Called when a block of statements is entered and paired with ReStoreStackCommand. The
    // maximum is kept because the depth itself is back at 0 when the program ends.
    void StoreStackCommand(Command*) override
    {
        ++stackDepth;
        if (stackDepth > maxStack)
            maxStack = stackDepth;
    }
    void ReStoreStackCommand() override { --stackDepth; }

private:
    void Stop(Command* c)
    {
        stops.push_back(c->GetText());
        // Before the script first assigns `watch` there is no variable, which is recorded as "-"
        // so that `seen` stays in step with `stops`.
        const Ausdruck* w = context->GetVariable("watch");
        seen.push_back(w ? w->GetValueText() : "-");
        // Used-up actions mean go, so a test lists only the stops at which it wants something
        // else.
        char action = actions.empty() ? 'g' : actions[0];
        if (!actions.empty())
            actions.erase(0, 1);
        // For 'o' tracing goes off as well, which lets the statements of a called procedure pass
        // without a stop until AfterExecute finds the mark on the caller.
        trace = action == 's';
        if (action == 'o')
            c->SetFlags(c->GetFlags() | Command::FLAG_STOP_AFTER);
    }
};

// The order of the members matters: the parser points to the context and the context to io, so
// each must be built after, and destroyed before, the one it uses.
struct DebugHost {
    DebugHost() : context("", 10000, ScriptRights::Full), parser(&context)
    {
        io.context = &context;
        context.SetIOContext(&io);
    }
    // Gives back yyparse's answer, which is 1 for a text that was parsed and run, even if a
    // statement failed, and 0 for a syntax error.
    int Run(const std::string& text)
    {
        parser.lexstringdo(text.c_str(), static_cast<long>(text.size()));
        int r = parser.yyparse();
        parser.lexendstringdo();
        return r;
    }
    TraceIO io;
    EvalContextFunc context;
    DBParser parser;
};

// `watch` becomes 1, then 5*2=10 inside Twice, then 11. The tests tell from these values how far
// the program had come at a stop.
const char* Program = "procedure Twice(v)\n"
                      "watch:=v*2\n"
                      "endprocedure\n"
                      "watch:=1\n"
                      "call Twice,5\n"
                      "watch:=watch+1\n"
                      "quit\n";

TEST(ScriptDebug, HooksSurroundEveryStatementAndBalanceTheStack)
{
    DebugHost host;
    ASSERT_EQ(host.Run(Program), 1);
    // Defining a procedure is a statement of its own, and the body shows up only when the call
    // runs it. The texts are rebuilt from the parsed form, so v*2 reads "v * 2"; quit does not
    // appear.
    EXPECT_EQ(host.io.executed, (std::vector<std::string>{"procedure Twice(v)", "watch:=1", "call Twice,5",
                                                          "watch:=v * 2", "watch:=watch + 1"}));
    EXPECT_EQ(host.io.stackDepth, 0);
    EXPECT_EQ(host.io.maxStack, 2) << "the program and the procedure body";
    EXPECT_TRUE(host.io.stops.empty());
}

TEST(ScriptDebug, TraceSingleStepAndStepOver)
{
    DebugHost host;
    host.io.trace = true;
    // Two steps lead to the third stop, at the call. No action is left there, so the program goes
    // on and neither the body nor the last statement stops.
    host.io.actions = "ss";   // stop at the first statement, step, then go
    ASSERT_EQ(host.Run(Program), 1);
    EXPECT_EQ(host.io.stops, (std::vector<std::string>{"procedure Twice(v)", "watch:=1", "call Twice,5"}));

    // Step over the call: the next stop is the statement after it, with the call's effect seen.
    DebugHost over;
    over.io.trace = true;
    // The third action meets the call: tracing goes off for the body of Twice and comes back on
    // after the call.
    over.io.actions = "sso";
    ASSERT_EQ(over.Run(Program), 1);
    EXPECT_EQ(over.io.stops,
              (std::vector<std::string>{"procedure Twice(v)", "watch:=1", "call Twice,5", "watch:=watch + 1"}));
    EXPECT_EQ(over.io.seen.back(), "10");
}

TEST(ScriptDebug, BreakpointsOnStatementsAndExpressions)
{
    DebugHost host;
    ScriptError error;
    // Parse, set breakpoints on the listed statements, then run the same program.
    std::unique_ptr<CommandBlock> program = DBParser::Parse(Program, error);
    ASSERT_NE(program, nullptr);
    // Listing hangs its lines behind this head, which carries no line itself; reading therefore
    // starts at head.next.
    ListingLine head;
    head.context = &host.context;
    program->Listing(0, &head, &host.context);
    std::vector<std::string> lines;
    // These point into `program`, not into the listing, so they can still be used after
    // FreeListing as long as the program lives.
    std::vector<Command*> commands;
    for (ListingLine* l = head.next; l; l = l->next) {
        lines.push_back(std::string(static_cast<size_t>(l->indent), ' ') + host.context.GetString(l->text));
        commands.push_back(l->command);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"procedure Twice(v)", "  watch:=v * 2", "endprocedure", "watch:=1",
                                               "call Twice,5", "watch:=watch + 1"}));
    // The closing line is text only and has no command to set a breakpoint on. It still takes up
    // index 2, so the main program starts at index 3.
    EXPECT_EQ(commands[2], nullptr);
    commands[1]->SetFlags(Command::FLAG_BREAKPOINT);   // inside the procedure
    // The condition is watch > 5. PreExecute above looks only at flags, tracing and global
    // conditions, so a true break expression has to show in the command's flags.
    commands[5]->SetBreakExpression(new AusdruckOperator(OP_GT, new AusdruckVariable("watch"), new AusdruckLong(5)));
    FreeListing(&head);
    EXPECT_EQ(head.next, nullptr);

    host.context.RunProgram(*program);
    EXPECT_EQ(host.io.stops, (std::vector<std::string>{"watch:=v * 2", "watch:=watch + 1"}));
    // The first stop comes before the body assigns, so `watch` is still 1; at the second it is 10,
    // which is above 5.
    EXPECT_EQ(host.io.seen, (std::vector<std::string>{"1", "10"}));

    // Stop once: the mark is gone after the first stop.
    host.io.stops.clear();
    // SetFlags replaces all flags, so this also takes away the breakpoint set earlier. Two runs
    // then give one stop.
    commands[1]->SetFlags(Command::FLAG_STOP_ONCE);
    commands[5]->SetBreakExpression(nullptr);
    host.context.RunProgram(*program);
    host.context.RunProgram(*program);
    EXPECT_EQ(host.io.stops, (std::vector<std::string>{"watch:=v * 2"}));

    // A breakpoint condition that cannot be evaluated never stops.
    host.io.stops.clear();
    commands[3]->SetBreakExpression(new AusdruckVariable("nosuchvariable"));
    host.context.RunProgram(*program);
    EXPECT_TRUE(host.io.stops.empty());
    EXPECT_FALSE(host.context.GetLastError().IsSet()) << "the condition's error does not leak into the script";
}

TEST(ScriptDebug, GlobalBreakpointsAndTheirList)
{
    DebugHost host;
    // True only before the last statement: `watch` is undefined at first, 1 inside the procedure
    // and 10 after the call. The list takes over the released expression.
    host.io.global.AppendAusdruck(DBParser::ParseExpression("watch = 10", ScratchError()).release());
    host.io.global.AppendAusdruck(DBParser::ParseExpression("undefinedthing", ScratchError()).release());
    ASSERT_EQ(host.Run(Program), 1);
    EXPECT_EQ(host.io.stops, (std::vector<std::string>{"watch:=watch + 1"}));

    AusdruckList& list = host.io.global;
    EXPECT_EQ(list.GetCount(), 2u);
    // The list has one current item, moved by First and Next, and DeleteAusdruck removes that one.
    // Without the call to Next the first condition would go.
    list.First();
    list.Next();
    list.DeleteAusdruck();   // the second one
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.First()->GetSourceText(), "watch = 10");
    EXPECT_EQ(list.Next(), nullptr);
}

// The debugger compiles typed expressions with "eval <text>" under the keep switch.
TEST(ScriptDebug, KeepSwitchHandsOverTheExpression)
{
    DebugHost host;
    host.context.SetLong("a", 20);
    host.parser.SetKeep(1);
    std::string text = "eval a + 1\nquit\n";
    host.parser.lexstringdo(text.c_str(), static_cast<long>(text.size()));
    ASSERT_NE(host.parser.yyparse(), 0);
    host.parser.lexendstringdo();
    EXPECT_EQ(host.io.output, "") << "kept, not run";
    // Taking the kept statement hands it to the caller, who must delete it.
    std::unique_ptr<Command> kept(host.parser.TakeKeptStatement());
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->GetAusdruck(), nullptr);
    // A watch has to outlive the statement it was typed in, so the expression is copied before the
    // statement is deleted.
    std::unique_ptr<Ausdruck> watch(kept->GetAusdruck()->Copy());
    kept.reset();
    std::unique_ptr<Ausdruck> value(watch->Evaluate(&host.context));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetValueText(), "21");
    // GetText answers an index into the context's string table and holds one use for the caller,
    // who releases it after the last read.
    uint16_t index = watch->GetText(&host.context);
    EXPECT_STREQ(host.context.GetString(index), "a + 1");
    host.context.decusecount(index);

    // A syntax error answers 0; statements still run under the keep switch.
    text = "eval a +\nquit\n";
    host.parser.lexstringdo(text.c_str(), static_cast<long>(text.size()));
    EXPECT_EQ(host.parser.yyparse(), 0);
    host.parser.lexendstringdo();
    EXPECT_EQ(host.Run("a:=5"), 1);
    EXPECT_EQ(host.context.GetVariable("a")->GetValueText(), "5");
}

TEST(ScriptDebug, ScopesSymbolsAndStringTable)
{
    DebugHost host;
    ASSERT_EQ(host.Run("x:=\"a long value\"\nlist[1]:=10\nlist[\"k\"]:=empty()\nprocedure P(a,b)\nendprocedure"), 1);
    Scope* global = host.context.GetFirstScope();
    Symbol* x = global->Lookup("x", 0);
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(host.context.GetString(x->GetNameIndex()), "x");
    EXPECT_EQ(x->GetValue()->GetValueText(), "a long value");
    Symbol* list = global->Lookup("list", 0);
    ASSERT_NE(list, nullptr);
    // A name used with indexes has elements but no value of its own.
    EXPECT_EQ(list->GetValue(), nullptr);
    ASSERT_EQ(list->GetElementCount(), 2u);
    EXPECT_EQ(list->GetElement(0)->key->GetValueText(), "1");
    // Assigning empty() to an element keeps its key and leaves the value null, so a reader of
    // elements must check for null.
    EXPECT_EQ(list->GetElement(1)->value, nullptr);
    Symbol* p = global->Lookup("P", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->GetBody(), nullptr);
    EXPECT_EQ(p->IsInternal(), 0);
    uint16_t description = p->GetArgList()->getdescription(&host.context);
    EXPECT_STREQ(host.context.GetString(description), "(a,b)");
    host.context.decusecount(description);
    EXPECT_EQ(global->Lookup("nothing", 0), nullptr);

    // The chain ends with the built-in functions, marked internal.
    Scope* last = global;
    while (last->GetNext())
        last = last->GetNext();
    Symbol* left = last->Lookup("left", 0);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->IsInternal(), 1);
    EXPECT_NE(left->GetBody(), nullptr);

    // Use counts: a text index lives until its last release.
    uint16_t i = host.context.AddString("shown");
    EXPECT_EQ(host.context.GetUseCount(i), 1);
    // The count goes from 1 to 2 here. The first release leaves the text readable and the second
    // brings the count to 0.
    EXPECT_EQ(host.context.incusecount(i), 0);
    host.context.decusecount(i);
    EXPECT_STREQ(host.context.GetString(i), "shown");
    host.context.decusecount(i);
    EXPECT_EQ(host.context.GetUseCount(i), 0);
    // NoString may be released like a real index, so callers need not test for it.
    host.context.decusecount(EvalContext::NoString);
    EXPECT_LT(i, host.context.GetStringSlotCount());

    // Setting a variable through its symbol, as Variabledisplay's "Set" does.
    std::unique_ptr<Ausdruck> value(DBParser::ParseExpression("2 * 21", ScratchError())->Evaluate(&host.context));
    x->SetValue(std::move(value));
    EXPECT_EQ(host.context.GetVariable("x")->GetValueText(), "42");
}

TEST(ScriptDebug, LocalsAreSeenInTheChainWhileAProcedureRuns)
{
    class ScopeIO : public TraceIO {
    public:
        std::vector<std::string> locals;
        void PreExecute(Command* c) override
        {
            // At this statement the argument and the local both exist. The walk skips the first
            // scope and ends at the built-in functions, known by their internal first symbol. The
            // count is checked first because GetSymbol(0) needs a symbol.
            if (c->GetText() == "y:=a")
                for (Scope* s = context->GetFirstScope()->GetNext();
                     s && s->GetCount() && !s->GetSymbol(0)->IsInternal(); s = s->GetNext())
                    for (size_t i = 0; i < s->GetCount(); ++i)
                        locals.push_back(s->GetSymbol(i)->GetName());
        }
    };
    EvalContextFunc context("", 100, ScriptRights::Full);
    ScopeIO io;
    io.context = &context;
    context.SetIOContext(&io);
    DBParser parser(&context);
    std::string text = "procedure P(a)\nlocal b\ny:=a\nendprocedure\ncall P,1";
    parser.lexstringdo(text.c_str(), static_cast<long>(text.size()));
    EXPECT_EQ(parser.yyparse(), 1);
    parser.lexendstringdo();
    EXPECT_EQ(io.locals, (std::vector<std::string>{"a", "b"}));
    int32_t y = 0;
    // `y` was not declared local, so the assignment inside P made a variable that outlives the
    // call.
    EXPECT_EQ(context.GetLongVariable("y", y), 0);
    EXPECT_EQ(context.GetVariable("b"), nullptr) << "locals end with their procedure";
}

}   // namespace
