/*
 * Turns script text into statement and expression trees by recursive descent, and runs the result
 * when a context is present. Each grammar rule is a method of Parser that takes its tokens from
 * the lexer one ahead and returns an owned tree. Blocks stop in front of the word that ends them,
 * and the statement that opened the block consumes it. The first error is stored and thrown as
 * SyntaxFailure, which Parse and ParseExpression turn into a null result. yyparse joins parsing,
 * running and keeping the last statement.
 */
#include "DBParser.h"

#include "Ausdruck.h"
#include "EvalContext.h"
#include "ScriptLexer.h"

#include <cctype>
#include <initializer_list>

namespace {

// KW_NONE stands for every token that is not a reserved word, ordinary names included.
enum Keyword {
    KW_NONE,
    KW_PROCEDURE,
    KW_ENDPROCEDURE,
    KW_CALL,
    KW_QUIT,
    KW_EXIT,
    KW_IF,
    KW_THEN,
    KW_ELSEIF,
    KW_ELSE,
    KW_ENDIF,
    KW_WHILE,
    KW_DO,
    KW_ENDWHILE,
    KW_TRY,
    KW_CATCH,
    KW_ENDTRY,
    KW_RETURN,
    KW_BREAK,
    KW_LOCAL,
    KW_EVAL,
    KW_PRINT,
    KW_AND,
    KW_OR,
    KW_NOT
};

// Reserved words are recognised here rather than by token type, and in any letter case: "EndIf"
// gives KW_ENDIF. The longest word, "endprocedure", has 12 letters, so longer names skip the
// table; a longer keyword would need that bound raised.
Keyword KeywordOf(const ScriptToken& t)
{
    if (t.type != ScriptToken::Identifier || t.text.size() > 12)
        return KW_NONE;
    std::string w = t.text;
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 may
    // be.
    for (char& c : w)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const struct {
        const char* word;
        Keyword kw;
    } table[] = {
        {"procedure", KW_PROCEDURE},
        {"endprocedure", KW_ENDPROCEDURE},
        {"call", KW_CALL},
        {"quit", KW_QUIT},
        {"exit", KW_EXIT},
        {"if", KW_IF},
        {"then", KW_THEN},
        {"elseif", KW_ELSEIF},
        {"else", KW_ELSE},
        {"endif", KW_ENDIF},
        {"while", KW_WHILE},
        {"do", KW_DO},
        {"endwhile", KW_ENDWHILE},
        {"try", KW_TRY},
        {"catch", KW_CATCH},
        {"endtry", KW_ENDTRY},
        {"return", KW_RETURN},
        {"break", KW_BREAK},
        {"local", KW_LOCAL},
        {"eval", KW_EVAL},
        {"print", KW_PRINT},
        {"and", KW_AND},
        {"or", KW_OR},
        {"not", KW_NOT},
    };
    for (const auto& e : table)
        if (w == e.word)
            return e.kw;
    return KW_NONE;
}

const char* KeywordName(Keyword k)
{
    switch (k) {
    case KW_ENDPROCEDURE: return "endprocedure";
    case KW_ENDIF: return "endif";
    case KW_ENDWHILE: return "endwhile";
    case KW_CATCH: return "catch";
    case KW_ENDTRY: return "endtry";
    case KW_ELSEIF: return "elseif";
    case KW_ELSE: return "else";
    default: return "end";
    }
}

// Carries nothing, because Fail has already put code, message and place into the ScriptError.
struct SyntaxFailure {};

// A subtree with its height, a leaf counting 1. Carrying the height upwards lets each new node be
// checked against MaxNesting without walking the tree again.
struct Parsed {
    std::unique_ptr<Ausdruck> e;
    int height = 1;
};

// Serves for one text only: a failure leaves by exception and does not put the counters back.
class Parser {
public:
    Parser(const std::string& text, ScriptError& error) : m_lexer(text), m_error(error) {}

    std::unique_ptr<CommandBlock> Program()
    {
        // Blank text is no error; it gives an empty block.
        auto block = std::make_unique<CommandBlock>(1, 1);
        for (;;) {
            SkipSeparators();
            const ScriptToken& t = Peek();
            if (t.type == ScriptToken::End)
                break;
            // Only a quit at the top level ends the reading. Inside a block it becomes a
            // CommandJump, since the rest of the block must still be parsed.
            if (KeywordOf(t) == KW_QUIT) {
                // The text ends here; what follows is not read.
                Take();
                break;
            }
            // Statement stops behind its own last token. The check that follows rejects "x := 1 y
            // := 2" on one line, and with no enders given a stray "endif" fails too.
            block->Append(Statement());
            EndOfStatement({});
        }
        return block;
    }

    Parsed Expression()
    {
        // Every parenthesis, argument and index key comes back through here, so the count grows
        // with the depth of the text, not with its length.
        Enter();
        Parsed p = Or();
        Leave();
        return p;
    }

    void ExpectEnd()
    {
        // Separators may trail the expression, so a final line end does no harm.
        SkipSeparators();
        if (Peek().type != ScriptToken::End)
            Fail(Peek(), "Unexpected text after the expression");
    }

private:
    // ---- tokens ----
    const ScriptToken& Peek()
    {
        // An Invalid token carries the lexer's message as its text. Raising it here means no rule
        // has to deal with that type.
        if (m_lexer.Peek().type == ScriptToken::Invalid)
            Fail(m_lexer.Peek(), m_lexer.Peek().text);
        return m_lexer.Peek();
    }
    ScriptToken Take()
    {
        // Peeks first so that an Invalid token fails instead of being handed out.
        Peek();
        return m_lexer.Take();
    }
    bool Is(ScriptToken::Type type) { return Peek().type == type; }
    bool IsKeyword(Keyword k) { return KeywordOf(Peek()) == k; }
    bool IsSeparator() { return Is(ScriptToken::Newline) || Is(ScriptToken::Semicolon); }
    void SkipSeparators()
    {
        while (IsSeparator())
            Take();
    }
    ScriptToken Expect(ScriptToken::Type type, const char* what)
    {
        if (!Is(type))
            Fail(Peek(), std::string(what) + " expected");
        return Take();
    }
    void ExpectKeyword(Keyword k)
    {
        if (!IsKeyword(k))
            Fail(Peek(), std::string("'") + KeywordName(k) + "' expected");
        Take();
    }

    [[noreturn]] void FailAt(int line, int column, const std::string& message)
    {
        // For errors whose token is already consumed: only the saved place is filled in.
        ScriptToken at;
        at.line = line;
        at.column = column;
        Fail(at, message);
    }

    [[noreturn]] void Fail(const ScriptToken& at, const std::string& message)
    {
        // The first error is kept, as it lies nearest to the cause.
        if (!m_error.IsSet()) {
            m_error.code = SE_SYNTAX;
            m_error.message = message;
            m_error.line = at.line;
            m_error.column = at.column;
        }
        throw SyntaxFailure{};
    }

    void Enter()
    {
        // Blocks and expressions share this one counter, so an expression inside deep blocks has
        // less depth left. Every Enter needs its Leave on the normal path.
        if (++m_nesting > DBParser::MaxNesting)
            Fail(Peek(), "Nested too deeply");
    }
    void Leave() { --m_nesting; }

    std::string Name(const char* what)
    {
        const ScriptToken& t = Peek();
        // Reserved words cannot serve as names, or "endif := 1" would be ambiguous with the end of
        // a block.
        if (t.type != ScriptToken::Identifier || KeywordOf(t) != KW_NONE)
            Fail(t, std::string(what) + " expected");
        return Take().text;
    }

    // After a statement: a separator, the end, or (inside a block) a word that ends the block.
    void EndOfStatement(std::initializer_list<Keyword> enders)
    {
        // The separator is left in place; the loops in Program and Block skip it. Accepting the
        // enders allows "if a then x := 1 endif" on one line.
        if (IsSeparator() || Is(ScriptToken::End))
            return;
        Keyword k = KeywordOf(Peek());
        for (Keyword e : enders)
            if (k == e)
                return;
        Fail(Peek(), "End of statement expected");
    }

    // ---- statements ----
    std::unique_ptr<CommandBlock> Block(std::initializer_list<Keyword> enders)
    {
        // Reads up to one of the enders without taking it, because the caller may need to see
        // which one it was: an if goes on differently after "elseif", "else" and "endif".
        Enter();
        const ScriptToken& first = Peek();
        auto block = std::make_unique<CommandBlock>(first.line, first.column);
        for (;;) {
            SkipSeparators();
            const ScriptToken& t = Peek();
            // The first ender listed is the one named, so an unclosed while reports a missing
            // "endwhile".
            if (t.type == ScriptToken::End)
                Fail(t, std::string("'") + KeywordName(*enders.begin()) + "' expected before the end of the text");
            Keyword k = KeywordOf(t);
            for (Keyword e : enders)
                if (k == e) {
                    Leave();
                    return block;
                }
            block->Append(Statement());
            // Passes the same enders on, so that a statement may be followed directly by the word
            // that closes this block.
            EndOfStatement(enders);
        }
    }

    std::unique_ptr<Command> Statement()
    {
        const ScriptToken& t = Peek();
        // Copied now because t refers to the lexer's current token, which the first Take replaces.
        // The command must keep the place where the statement began.
        int line = t.line, column = t.column;
        if (t.type != ScriptToken::Identifier)
            Fail(t, "Statement expected");
        switch (KeywordOf(t)) {
        case KW_PROCEDURE: {
            Take();
            auto def = std::make_shared<ProcedureDef>();
            def->name = Name("Procedure name");
            std::vector<std::string> params;
            // The parentheses are optional; without them the parameter list is empty.
            if (Is(ScriptToken::LParen)) {
                Take();
                if (!Is(ScriptToken::RParen)) {
                    for (;;) {
                        std::string p = Name("Parameter name");
                        for (const auto& q : params)
                            if (q == p)
                                Fail(Peek(), "Parameter '" + p + "' given twice");
                        params.push_back(p);
                        // Tested after the push, so 64 parameters pass and the 65th fails.
                        if (params.size() > 64)
                            Fail(Peek(), "Too many parameters");
                        if (!Is(ScriptToken::Comma))
                            break;
                        Take();
                    }
                }
                Expect(ScriptToken::RParen, "')'");
            }
            def->args = std::make_unique<PArgList>(std::move(params));
            int savedLoops = m_loops;
            // A procedure body starts outside any loop, even when its definition stands inside a
            // while. Without the reset, a break there would be accepted though no loop of the
            // procedure encloses it.
            m_loops = 0;
            def->body = Block({KW_ENDPROCEDURE});
            m_loops = savedLoops;
            ExpectKeyword(KW_ENDPROCEDURE);
            return std::make_unique<CommandProcedure>(line, column, std::move(def));
        }
        case KW_CALL: {
            Take();
            std::string name = Name("Procedure or function name");
            std::vector<std::unique_ptr<Ausdruck>> args;
            CommandCall::Style style = CommandCall::CallComma;
            if (Is(ScriptToken::LParen)) {
                args = Arguments();
                style = CommandCall::CallParen;
            } else {
                // In this form a comma stands before every argument, the first included: "call p,
                // 1, 2". Without a comma the call has no arguments.
                while (Is(ScriptToken::Comma)) {
                    Take();
                    args.push_back(Expression().e);
                    if (args.size() > 64)
                        Fail(Peek(), "Too many arguments");
                }
            }
            return std::make_unique<CommandCall>(line, column, std::move(name), std::move(args), style);
        }
        case KW_IF: {
            Take();
            auto command = std::make_unique<CommandIf>(line, column);
            std::unique_ptr<Ausdruck> condition = Expression().e;
            ExpectKeyword(KW_THEN);
            // The condition must be parsed before the block, since both read from the same token
            // stream; hence the separate steps.
            command->AddBranch(std::move(condition), Block({KW_ELSEIF, KW_ELSE, KW_ENDIF}));
            for (;;) {
                if (IsKeyword(KW_ELSEIF)) {
                    Take();
                    std::unique_ptr<Ausdruck> c = Expression().e;
                    ExpectKeyword(KW_THEN);
                    command->AddBranch(std::move(c), Block({KW_ELSEIF, KW_ELSE, KW_ENDIF}));
                    continue;
                }
                if (IsKeyword(KW_ELSE)) {
                    Take();
                    command->SetElse(Block({KW_ENDIF}));
                }
                // Reached after an else or when no further branch follows. An elseif after else is
                // therefore not accepted: the else block ends only at "endif".
                break;
            }
            ExpectKeyword(KW_ENDIF);
            return command;
        }
        case KW_WHILE: {
            Take();
            std::unique_ptr<Ausdruck> condition = Expression().e;
            // The "do" is optional; without it the body starts right behind the condition.
            if (IsKeyword(KW_DO))
                Take();
            // Raised for the body only, so that break is accepted there. It counts rather than
            // flags, so leaving an inner loop keeps the outer one known.
            ++m_loops;
            std::unique_ptr<CommandBlock> body = Block({KW_ENDWHILE});
            --m_loops;
            ExpectKeyword(KW_ENDWHILE);
            return std::make_unique<CommandWhile>(line, column, std::move(condition), std::move(body));
        }
        case KW_TRY: {
            Take();
            std::unique_ptr<CommandBlock> body = Block({KW_CATCH});
            ExpectKeyword(KW_CATCH);
            std::unique_ptr<CommandBlock> handler = Block({KW_ENDTRY});
            ExpectKeyword(KW_ENDTRY);
            return std::make_unique<CommandTry>(line, column, std::move(body), std::move(handler));
        }
        case KW_RETURN: {
            Take();
            std::unique_ptr<Ausdruck> value;
            // The value is optional, so whatever can end a statement must be ruled out before an
            // expression is tried. With "if a then return endif" the "endif" would otherwise be
            // read as an expression and fail.
            if (!IsSeparator() && !Is(ScriptToken::End) && !IsBlockEnd())
                value = Expression().e;
            return std::make_unique<CommandReturn>(line, column, std::move(value));
        }
        case KW_BREAK:
            Take();
            // The token is already taken, so the error uses the saved place of the word itself.
            if (m_loops == 0)
                FailAt(line, column, "'break' outside a loop");
            return std::make_unique<CommandJump>(line, column, EXEC_BREAK);
        case KW_QUIT: Take(); return std::make_unique<CommandJump>(line, column, EXEC_QUIT);
        case KW_EXIT: Take(); return std::make_unique<CommandJump>(line, column, EXEC_EXIT);
        case KW_LOCAL: {
            Take();
            std::vector<std::string> names;
            for (;;) {
                names.push_back(Name("Variable name"));
                if (!Is(ScriptToken::Comma))
                    break;
                Take();
            }
            return std::make_unique<CommandLocal>(line, column, std::move(names));
        }
        case KW_EVAL: Take(); return std::make_unique<CommandEval>(line, column, Expression().e);
        case KW_PRINT: {
            Take();
            std::vector<std::unique_ptr<Ausdruck>> values;
            // A bare print is allowed and gives an empty value list.
            if (!IsSeparator() && !Is(ScriptToken::End) && !IsBlockEnd()) {
                for (;;) {
                    values.push_back(Expression().e);
                    if (!Is(ScriptToken::Comma))
                        break;
                    Take();
                }
            }
            return std::make_unique<CommandPrint>(line, column, std::move(values));
        }
        // Names go on below to a call or an assignment. The other reserved words, such as "then"
        // or "and", cannot begin a statement.
        case KW_NONE: break;
        default: Fail(t, "Statement expected");
        }

        std::string name = Take().text;
        // One token decides: "(" makes a call, "[" an indexed assignment, and anything else has to
        // be ":=".
        if (Is(ScriptToken::LParen)) {
            std::vector<std::unique_ptr<Ausdruck>> args = Arguments();
            return std::make_unique<CommandCall>(line, column, std::move(name), std::move(args), CommandCall::Bare);
        }
        // Stays null for a plain "name := value".
        std::unique_ptr<Ausdruck> key;
        if (Is(ScriptToken::LBracket)) {
            Take();
            key = Expression().e;
            Expect(ScriptToken::RBracket, "']'");
        }
        if (!Is(ScriptToken::Assign))
            Fail(Peek(), "':=' expected");
        Take();
        std::unique_ptr<Ausdruck> value = Expression().e;
        return std::make_unique<CommandAssign>(line, column, std::move(name), std::move(key), std::move(value));
    }

    bool IsBlockEnd()
    {
        // Accepts the ender of any block, not just the current one; a word that does not fit is
        // then rejected by EndOfStatement.
        switch (KeywordOf(Peek())) {
        case KW_ENDPROCEDURE:
        case KW_ENDIF:
        case KW_ELSEIF:
        case KW_ELSE:
        case KW_ENDWHILE:
        case KW_CATCH:
        case KW_ENDTRY: return true;
        default: return false;
        }
    }

    std::vector<std::unique_ptr<Ausdruck>> Arguments(int* height = nullptr)
    {
        // Shared by call statements and function expressions. Only the latter pass height, to
        // learn the tallest argument; it is 0 for "()".
        Expect(ScriptToken::LParen, "'('");
        std::vector<std::unique_ptr<Ausdruck>> args;
        int highest = 0;
        if (!Is(ScriptToken::RParen)) {
            for (;;) {
                Parsed a = Expression();
                if (a.height > highest)
                    highest = a.height;
                args.push_back(std::move(a.e));
                if (args.size() > 64)
                    Fail(Peek(), "Too many arguments");
                if (!Is(ScriptToken::Comma))
                    break;
                Take();
            }
        }
        Expect(ScriptToken::RParen, "')'");
        if (height)
            *height = highest;
        return args;
    }

    // ---- expressions ----
    Parsed Binary(int code, Parsed left, Parsed right, const ScriptToken& at)
    {
        Parsed p;
        // One more than the taller side: in "1 + 2 * 3" the product has height 2 and the sum 3. A
        // chain such as a + b + c grows by one per operator although the parser loops instead of
        // nesting, so this check catches long chains that Enter never sees.
        p.height = (left.height > right.height ? left.height : right.height) + 1;
        if (p.height > DBParser::MaxNesting)
            Fail(at, "Expression too complex");
        p.e = std::make_unique<AusdruckOperator>(code, std::move(left.e), std::move(right.e));
        // The node takes the operator's place, so an error can point at the operator rather than
        // at the left operand.
        p.e->SetPlace(at.line, at.column);
        return p;
    }

    Parsed Or()
    {
        // Loosest level. Each level calls the next tighter one for its operands: or, and, not,
        // comparison, sum, product, sign, primary. The loops group to the left, so a - b - c means
        // (a - b) - c.
        Parsed left = And();
        while (IsKeyword(KW_OR) || Is(ScriptToken::OrOr)) {
            ScriptToken at = Take();
            left = Binary(OP_OR, std::move(left), And(), at);
        }
        return left;
    }

    Parsed And()
    {
        Parsed left = Not();
        while (IsKeyword(KW_AND) || Is(ScriptToken::AndAnd)) {
            ScriptToken at = Take();
            left = Binary(OP_AND, std::move(left), Not(), at);
        }
        return left;
    }

    Parsed Not()
    {
        // Stands above comparison, so "not a = b" means not (a = b); the "!" form binds just as
        // loosely.
        if (IsKeyword(KW_NOT) || Is(ScriptToken::Bang)) {
            ScriptToken at = Take();
            // Repeated nots recurse without passing through Expression, so they must be counted
            // here.
            Enter();
            Parsed inner = Not();
            Leave();
            Parsed p;
            p.height = inner.height + 1;
            if (p.height > DBParser::MaxNesting)
                Fail(at, "Expression too complex");
            p.e = std::make_unique<AusdruckOperator>(OP_NOT, std::move(inner.e), nullptr);
            p.e->SetPlace(at.line, at.column);
            return p;
        }
        return Comparison();
    }

    Parsed Comparison()
    {
        Parsed left = Sum();
        // Takes at most one comparison: in "a < b < c" the second "<" is left over and the caller
        // rejects it.
        int code = 0;
        switch (Peek().type) {
        case ScriptToken::Equal: code = OP_EQ; break;
        case ScriptToken::NotEqual: code = OP_NE; break;
        case ScriptToken::Less: code = OP_LT; break;
        case ScriptToken::LessEqual: code = OP_LE; break;
        case ScriptToken::Greater: code = OP_GT; break;
        case ScriptToken::GreaterEqual: code = OP_GE; break;
        default: return left;
        }
        ScriptToken at = Take();
        return Binary(code, std::move(left), Sum(), at);
    }

    Parsed Sum()
    {
        Parsed left = Product();
        while (Is(ScriptToken::Plus) || Is(ScriptToken::Minus)) {
            ScriptToken at = Take();
            left = Binary(at.type == ScriptToken::Plus ? OP_ADD : OP_SUB, std::move(left), Product(), at);
        }
        return left;
    }

    Parsed Product()
    {
        Parsed left = Unary();
        while (Is(ScriptToken::Star) || Is(ScriptToken::Slash) || Is(ScriptToken::Percent)) {
            ScriptToken at = Take();
            int code = at.type == ScriptToken::Star ? OP_MUL : at.type == ScriptToken::Slash ? OP_DIV : OP_MOD;
            left = Binary(code, std::move(left), Unary(), at);
        }
        return left;
    }

    Parsed Unary()
    {
        // Binds tighter than the products: "-a * b" is (-a) * b. The minus stays an operator node,
        // also before a number.
        if (Is(ScriptToken::Minus)) {
            ScriptToken at = Take();
            Enter();
            Parsed inner = Unary();
            Leave();
            Parsed p;
            p.height = inner.height + 1;
            if (p.height > DBParser::MaxNesting)
                Fail(at, "Expression too complex");
            p.e = std::make_unique<AusdruckOperator>(OP_NEG, std::move(inner.e), nullptr);
            p.e->SetPlace(at.line, at.column);
            return p;
        }
        if (Is(ScriptToken::Plus)) {
            Take();
            return Unary();
        }
        return Primary();
    }

    Parsed Primary()
    {
        // Line and column are saved before any Take, as the reference then no longer shows this
        // token.
        const ScriptToken& t = Peek();
        int line = t.line, column = t.column;
        Parsed p;
        switch (t.type) {
        case ScriptToken::Integer: p.e = std::make_unique<AusdruckLong>(Take().integer); break;
        case ScriptToken::Real: p.e = std::make_unique<AusdruckDouble>(Take().real); break;
        case ScriptToken::Text: p.e = std::make_unique<AusdruckString>(Take().text); break;
        case ScriptToken::Field: p.e = std::make_unique<AusdruckNumId>(Take().integer); break;
        case ScriptToken::LParen: {
            Take();
            // Returned as it is: parentheses add no node, so the inner expression keeps its own
            // place and height.
            p = Expression();
            Expect(ScriptToken::RParen, "')'");
            return p;
        }
        case ScriptToken::Identifier: {
            if (KeywordOf(t) != KW_NONE)
                Fail(t, "Expression expected");
            std::string name = Take().text;
            if (Is(ScriptToken::LParen)) {
                // Counted in addition to the Enter of each argument's Expression. In "f(g(1))"
                // parsed on its own, the 1 is reached at nesting 5: three expressions and two
                // calls.
                Enter();
                int highest = 0;
                std::vector<std::unique_ptr<Ausdruck>> args = Arguments(&highest);
                Leave();
                // A call without arguments gets height 1, like a leaf.
                p.height = highest + 1;
                p.e = std::make_unique<AusdruckFunction>(std::move(name), std::move(args));
            } else if (Is(ScriptToken::LBracket)) {
                Take();
                Parsed key = Expression();
                Expect(ScriptToken::RBracket, "']'");
                p.height = key.height + 1;
                p.e = std::make_unique<AusdruckIndex>(std::move(name), std::move(key.e));
            } else {
                p.e = std::make_unique<AusdruckVariable>(std::move(name));
            }
            break;
        }
        default: Fail(t, "Expression expected");
        }
        // Only calls and index keys can exceed the limit here; the other cases have height 1 or
        // returned earlier.
        if (p.height > DBParser::MaxNesting)
            FailAt(line, column, "Expression too complex");
        p.e->SetPlace(line, column);
        return p;
    }

    ScriptLexer m_lexer;
    // Belongs to the caller and outlives the exception, which is how the details reach it.
    ScriptError& m_error;
    int m_nesting = 0;
    // While bodies open around the current statement within the current procedure; 0 makes break
    // an error.
    int m_loops = 0;
};

}   // namespace

DBParser::DBParser(EvalContext* context) : m_context(context) {}

DBParser::~DBParser() = default;

std::unique_ptr<CommandBlock> DBParser::Parse(const std::string& text, ScriptError& error)
{
    // Cleared first because Fail keeps an error that is already set; a leftover one would hide the
    // new message.
    error.Clear();
    Parser parser(text, error);
    try {
        // The tree so far is held by unique_ptr, so a throw from any depth frees it.
        return parser.Program();
    } catch (const SyntaxFailure&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        error.code = SE_SYNTAX;
        error.message = "Not enough memory for the script";
        return nullptr;
    }
}

std::unique_ptr<Ausdruck> DBParser::ParseExpression(const std::string& text, ScriptError& error)
{
    error.Clear();
    Parser parser(text, error);
    try {
        Parsed p = parser.Expression();
        // The whole text must be one expression; without this check "a b" would pass as "a".
        parser.ExpectEnd();
        return std::move(p.e);
    } catch (const SyntaxFailure&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        error.code = SE_SYNTAX;
        error.message = "Not enough memory for the expression";
        return nullptr;
    }
}

int DBParser::yyparse()
{
    // Returns 0 when nothing could be parsed, 2 when the program ended with exit, and 1 otherwise.
    // The 1 does not tell how the run went; m_lastResult holds that.
    m_syntaxError.Clear();
    m_lastResult = EXEC_OK;
    const std::string* text = TopText();
    if (!text) {
        m_syntaxError.code = SE_SYNTAX;
        m_syntaxError.message = "No script text";
        return 0;
    }
    std::unique_ptr<CommandBlock> program = Parse(*text, m_syntaxError);
    if (!program) {
        if (m_context) {
            // The context gets the error twice: as its state and as a line of output.
            m_context->SetError(m_syntaxError.code, m_syntaxError.message, m_syntaxError.line, m_syntaxError.column);
            m_context->OutputError(m_syntaxError.Text().c_str());
        }
        return 0;
    }
    // Without a context the call is a syntax check: the program is dropped unrun.
    if (!m_context)
        return 1;
    // The context's own keep mode is put back after the run, so this parser's setting does not
    // leak into later work.
    bool oldKeep = m_context->GetKeepMode();
    m_context->SetKeepMode(m_keep != 0);
    ExecuteReturn r = m_context->RunProgram(*program);
    m_context->SetKeepMode(oldKeep);
    m_lastResult = r;
    // The program is destroyed on return, so the last statement has to be taken out now, after the
    // run, to live on in m_kept.
    if (m_keep)
        m_kept = program->TakeLast();
    return r == EXEC_EXIT ? 2 : 1;
}
