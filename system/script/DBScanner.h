#pragma once
// DBScanner: the script engine's scanner. It holds the texts handed to it (a stack, so that
// a script run from inside another one — the debugger's Execute while a script stands in
// the debugger — gets its own text) and turns the top one into tokens for the parser.
//
// lexstringdo (text, length) pushes a copy of the text; the text may hold any bytes (a 0
// byte is a character the grammar does not allow). lexendstringdo pops it. DBParser is a
// DBScanner: parser.lexstringdo(...), parser.yyparse(), parser.lexendstringdo().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ScriptToken {
    enum Type : uint8_t {
        End,
        Newline,
        Identifier,
        Integer,
        Real,
        Text,
        Field,
        Assign,     // :=
        Equal,      // = or ==
        NotEqual,   // <> or !=
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Plus,
        Minus,
        Star,
        Slash,
        Percent,
        LParen,
        RParen,
        LBracket,
        RBracket,
        Comma,
        Semicolon,
        AndAnd,
        OrOr,
        Bang,
        Invalid   // a character outside the grammar, or an unterminated text
    };
    Type type = End;
    std::string text;      // identifier, text contents, or the invalid reason
    int32_t integer = 0;   // Integer, Field
    double real = 0;       // Real
    int line = 1;
    int column = 1;
};

class DBScanner {
public:
    static constexpr long MaxTextLength = 16L * 1024 * 1024;

    DBScanner() = default;
    DBScanner(const DBScanner&) = delete;
    DBScanner& operator=(const DBScanner&) = delete;
    virtual ~DBScanner() = default;

    // 0, or -1 for a null text, a negative length or one above MaxTextLength (nothing is
    // pushed then; lexendstringdo must still be called only after a 0).
    int lexstringdo(const char* text, long length);
    // Reads the file as the next text: 0, or -1 when it cannot be read (or is too long).
    int lexfiledo(const char* path);
    void lexendstringdo();
    size_t GetInputDepth() const { return m_inputs.size(); }

    // Splits a whole text into tokens (the last one End). Stops at the first Invalid token.
    static std::vector<ScriptToken> Tokenize(const std::string& text);

protected:
    // The text on top, or null.
    const std::string* TopText() const { return m_inputs.empty() ? nullptr : m_inputs.back().get(); }

private:
    std::vector<std::unique_ptr<std::string>> m_inputs;
};
