#pragma once
// Command: the script engine's statements, as the parser builds them.
//
// Every statement keeps the place where it began (line and position), a 16-bit flags word
// that the debugger sets (FLAG_BREAKPOINT 1: stop before it; FLAG_STOP_AFTER 2: turn tracing
// on after it; FLAG_STOP_ONCE 4: stop before it once, then the bit is cleared by the
// debugger), and an optional expression breakpoint (stop before the statement when the
// expression is true; evaluated by the engine with tracing forbidden; an expression that
// fails to evaluate never stops).
//
// Execute runs the statement itself. Statements are not run directly by callers: the
// context's ExecuteCommand wraps each one with the stop check and the debugger hooks
// (IOContext.h).
//
// Listing (indentation, head, context) appends the statement's lines to the chain that
// starts at head: one ListingLine per line, indentation in blanks, the statement the line
// stands for (null for lines such as "endif"), and the line's text as an index into the
// context's string table. Blocks list their statements; if, while, try and procedure list
// their inner blocks two blanks further in. Records are allocated with new; FreeListing
// frees a chain (every record after the head; each releases its text index).
#include "IOContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EvalContext;
class Ausdruck;
class PArgList;

struct ListingLine {
    ListingLine* next = nullptr;
    int16_t indent = 0;
    Command* command = nullptr;
    uint16_t text = 65534;   // index in context's string table; 65534 for none
    EvalContext* context = nullptr;
};

// Frees every record after head and releases their text indices, then releases the head's
// own text index (the head itself belongs to the caller) and clears its next pointer.
void FreeListing(ListingLine* head);

class Command {
public:
    enum : uint16_t { FLAG_BREAKPOINT = 1, FLAG_STOP_AFTER = 2, FLAG_STOP_ONCE = 4 };

    Command(int line, int column) : m_line(line), m_column(column) {}
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command();

    uint16_t GetFlags() const { return m_flags; }
    void SetFlags(uint16_t flags) { m_flags = flags; }
    // Expression breakpoint; the command owns it. Setting replaces (and deletes) the old one.
    Ausdruck* GetBreakExpression() const { return m_breakExpression; }
    void SetBreakExpression(Ausdruck* expression);

    int GetLine() const { return m_line; }
    int GetColumn() const { return m_column; }

    virtual ExecuteReturn Execute(EvalContext& context) = 0;
    virtual void Listing(int indent, ListingLine* head, EvalContext* context);
    // The statement's first line as the grammar reads it.
    virtual std::string GetText() const = 0;
    // The expression the statement is about (eval, print's first, assignment's value, the
    // condition of if and while), or null.
    virtual Ausdruck* GetAusdruck() const { return nullptr; }

protected:
    // Appends one line record at the end of the chain.
    static void AddLine(ListingLine* head, int indent, Command* command, const std::string& text, EvalContext* context);

    uint16_t m_flags = 0;
    Ausdruck* m_breakExpression = nullptr;
    int m_line;
    int m_column;
};

// The parameters of a procedure.
class PArgList {
public:
    explicit PArgList(std::vector<std::string> names) : m_names(std::move(names)) {}
    const std::vector<std::string>& GetNames() const { return m_names; }
    // "(a, b)" in the context's string table (the caller releases the index).
    uint16_t getdescription(EvalContext* context) const;
    std::string GetDescription() const;

private:
    std::vector<std::string> m_names;
};

// A sequence of statements: a parsed program or the body of a compound statement.
class CommandBlock : public Command {
public:
    CommandBlock(int line, int column) : Command(line, column) {}
    void Append(std::unique_ptr<Command> command) { m_commands.push_back(std::move(command)); }
    size_t GetCount() const { return m_commands.size(); }
    Command* Get(size_t i) const { return m_commands[i].get(); }
    std::unique_ptr<Command> TakeLast();
    ExecuteReturn Execute(EvalContext& context) override;
    void Listing(int indent, ListingLine* head, EvalContext* context) override;
    std::string GetText() const override { return std::string(); }

private:
    std::vector<std::unique_ptr<Command>> m_commands;
};

// name := value   and   name[key] := value
class CommandAssign : public Command {
public:
    CommandAssign(int line, int column, std::string name, std::unique_ptr<Ausdruck> key,
                  std::unique_ptr<Ausdruck> value);
    ~CommandAssign() override;
    ExecuteReturn Execute(EvalContext& context) override;
    std::string GetText() const override;
    Ausdruck* GetAusdruck() const override { return m_value.get(); }

private:
    std::string m_name;
    std::unique_ptr<Ausdruck> m_key;
    std::unique_ptr<Ausdruck> m_value;
};

// call name, a, b   (or  call name(a, b), or name(a, b) as a statement): runs a procedure or
// a built-in function and drops its value.
class CommandCall : public Command {
public:
    enum Style { CallComma, CallParen, Bare };
    CommandCall(int line, int column, std::string name, std::vector<std::unique_ptr<Ausdruck>> args, Style style);
    ~CommandCall() override;
    ExecuteReturn Execute(EvalContext& context) override;
    std::string GetText() const override;
    Ausdruck* GetAusdruck() const override { return m_args.empty() ? nullptr : m_args[0].get(); }

private:
    std::string m_name;
    std::vector<std::unique_ptr<Ausdruck>> m_args;
    Style m_style;
};

class CommandIf : public Command {
public:
    CommandIf(int line, int column) : Command(line, column) {}
    ~CommandIf() override;
    void AddBranch(std::unique_ptr<Ausdruck> condition, std::unique_ptr<CommandBlock> block);
    void SetElse(std::unique_ptr<CommandBlock> block) { m_else = std::move(block); }
    ExecuteReturn Execute(EvalContext& context) override;
    void Listing(int indent, ListingLine* head, EvalContext* context) override;
    std::string GetText() const override;
    Ausdruck* GetAusdruck() const override;

private:
    struct Branch {
        std::unique_ptr<Ausdruck> condition;
        std::unique_ptr<CommandBlock> block;
    };
    std::vector<Branch> m_branches;
    std::unique_ptr<CommandBlock> m_else;
};

class CommandWhile : public Command {
public:
    CommandWhile(int line, int column, std::unique_ptr<Ausdruck> condition, std::unique_ptr<CommandBlock> body);
    ~CommandWhile() override;
    ExecuteReturn Execute(EvalContext& context) override;
    void Listing(int indent, ListingLine* head, EvalContext* context) override;
    std::string GetText() const override;
    Ausdruck* GetAusdruck() const override { return m_condition.get(); }

private:
    std::unique_ptr<Ausdruck> m_condition;
    std::unique_ptr<CommandBlock> m_body;
};

// try ... catch ... endtry: a run-time error in the first block (not a stop or a limit) runs
// the second; errortext() then gives the error's text.
class CommandTry : public Command {
public:
    CommandTry(int line, int column, std::unique_ptr<CommandBlock> body, std::unique_ptr<CommandBlock> handler);
    ExecuteReturn Execute(EvalContext& context) override;
    void Listing(int indent, ListingLine* head, EvalContext* context) override;
    std::string GetText() const override { return "try"; }

private:
    std::unique_ptr<CommandBlock> m_body;
    std::unique_ptr<CommandBlock> m_handler;
};

// What a procedure definition leaves in the context: shared, so that a running procedure
// survives its own redefinition.
struct ProcedureDef {
    std::string name;
    std::unique_ptr<PArgList> args;
    std::unique_ptr<CommandBlock> body;
};

// procedure Name(a, b) ... endprocedure: defines (or redefines) the procedure when it runs.
class CommandProcedure : public Command {
public:
    CommandProcedure(int line, int column, std::shared_ptr<ProcedureDef> definition);
    ExecuteReturn Execute(EvalContext& context) override;
    void Listing(int indent, ListingLine* head, EvalContext* context) override;
    std::string GetText() const override;
    const std::shared_ptr<ProcedureDef>& GetDefinition() const { return m_definition; }

private:
    std::shared_ptr<ProcedureDef> m_definition;
};

class CommandReturn : public Command {
public:
    CommandReturn(int line, int column, std::unique_ptr<Ausdruck> value);
    ~CommandReturn() override;
    ExecuteReturn Execute(EvalContext& context) override;
    std::string GetText() const override;
    Ausdruck* GetAusdruck() const override { return m_value.get(); }

private:
    std::unique_ptr<Ausdruck> m_value;
};

// break, quit, exit
class CommandJump : public Command {
public:
    CommandJump(int line, int column, ExecuteReturn result) : Command(line, column), m_result(result) {}
    ExecuteReturn Execute(EvalContext& context) override { return m_result; }
    std::string GetText() const override;

private:
    ExecuteReturn m_result;
};

// local a, b: variables of the running procedure (at top level: global ones), without value.
class CommandLocal : public Command {
public:
    CommandLocal(int line, int column, std::vector<std::string> names)
        : Command(line, column), m_names(std::move(names))
    {
    }
    ExecuteReturn Execute(EvalContext& context) override;
    std::string GetText() const override;

private:
    std::vector<std::string> m_names;
};

// eval expression: writes the expression's value and a line end to the output. Under the
// parser's keep switch it is only kept, not run (the debugger compiles expressions so).
class CommandEval : public Command {
public:
    CommandEval(int line, int column, std::unique_ptr<Ausdruck> expression);
    ~CommandEval() override;
    ExecuteReturn Execute(EvalContext& context) override;
    std::string GetText() const override;
    Ausdruck* GetAusdruck() const override { return m_expression.get(); }

private:
    std::unique_ptr<Ausdruck> m_expression;
};

// print a, b: writes the values one after the other and a line end.
class CommandPrint : public Command {
public:
    CommandPrint(int line, int column, std::vector<std::unique_ptr<Ausdruck>> values);
    ~CommandPrint() override;
    ExecuteReturn Execute(EvalContext& context) override;
    std::string GetText() const override;
    Ausdruck* GetAusdruck() const override { return m_values.empty() ? nullptr : m_values[0].get(); }

private:
    std::vector<std::unique_ptr<Ausdruck>> m_values;
};

// The body that a built-in function shows in the debugger's symbol views.
class CommandInternal : public Command {
public:
    CommandInternal() : Command(0, 0) {}
    ExecuteReturn Execute(EvalContext&) override { return EXEC_OK; }
    std::string GetText() const override { return "(internal)"; }
    static CommandInternal* Instance();
};
