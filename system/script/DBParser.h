#pragma once
// DBParser: reads the scanner's top text as a script (grammar: README.md) and runs it in
// its context.
//
// yyparse parses the whole text first; only a text without syntax errors runs, so a syntax
// error anywhere leaves the context untouched. At top level the statement `quit` ends the
// text: what follows it is not read. Answers:
//   0  syntax error (nothing ran; GetLastError() has the line and position)
//   1  the text was accepted and ran (to its end, to `quit`, to a run-time error or a stop:
//      GetLastResult() and the context's GetLastError() tell which)
//   2  the script ran `exit` (an interactive console ends on it)
// Errors are written through the context's error output (unless switched off).
//
// Keep switch (SetKeep(1)): the parser keeps the last top-level statement of each text for
// the caller (TakeKeptStatement; the caller deletes it) and `eval` statements are kept
// without being run, so that the debugger can compile an expression with "eval <text>".
#include "Command.h"
#include "DBScanner.h"
#include "ScriptError.h"

#include <memory>
#include <string>

class EvalContext;
class Ausdruck;

class DBParser : public DBScanner {
public:
    static constexpr int MaxNesting = 200;   // nesting of blocks and parentheses in a text

    explicit DBParser(EvalContext* context);
    ~DBParser() override;

    int yyparse();

    void SetKeep(int32_t keep) { m_keep = keep; }
    int32_t GetKeep() const { return m_keep; }
    // The kept statement; the caller owns it afterwards (null when none).
    Command* TakeKeptStatement() { return m_kept.release(); }
    Command* GetKeptStatement() const { return m_kept.get(); }

    // The syntax error of the last yyparse (code 0 when there was none).
    const ScriptError& GetLastError() const { return m_syntaxError; }
    ExecuteReturn GetLastResult() const { return m_lastResult; }
    EvalContext* GetContext() const { return m_context; }
    DBScanner* GetScanner() { return this; }

    // Parsing without running: the program of a text (null and the error on a syntax error;
    // the text after a top-level `quit` is not read), or one expression that must fill the
    // whole text.
    static std::unique_ptr<CommandBlock> Parse(const std::string& text, ScriptError& error);
    static std::unique_ptr<Ausdruck> ParseExpression(const std::string& text, ScriptError& error);

private:
    EvalContext* m_context;
    int32_t m_keep = 0;
    std::unique_ptr<Command> m_kept;
    ScriptError m_syntaxError;
    ExecuteReturn m_lastResult = EXEC_OK;
};
