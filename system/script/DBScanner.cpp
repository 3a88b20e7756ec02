/*
 * Turns script text into tokens and keeps the stack of texts waiting to be read. Scan skips blanks
 * and comments, then lets the first character of what remains decide the kind of token. Problems
 * are not thrown: they come back as Invalid tokens whose text holds the reason. Tokenize collects
 * tokens until the first End or Invalid one. Each successful lexstringdo or lexfiledo puts a text
 * on the stack and needs one lexendstringdo to take it off again.
 */
#include "DBScanner.h"

#include "ScriptLexer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Works on plain ASCII ranges, so the locale has no influence. A byte such as 0xE4 is no letter
// and outside quotes ends as "Unexpected character code 228".
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr size_t MaxIdentifier = 255;

}   // namespace

ScriptToken ScriptLexer::Scan()
{
    // The loop is left only with a returned token or with At(0) on the first character of a real
    // token.
    for (;;) {
        if (AtEnd())
            return Make(ScriptToken::End, m_line, m_column);
        char c = At(0);
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            Advance();
            continue;
        }
        // Dropping the '\r' of a "\r\n" pair leaves one Newline token and one counted line for it.
        // A lone '\r' goes on to the next test and ends a line by itself.
        if (c == '\r' && At(1) == '\n') {
            Advance();
            continue;
        }
        if (c == '\n' || c == '\r') {
            // Made before the counters move, so the token carries the line it ends and not the
            // next one.
            ScriptToken t = Make(ScriptToken::Newline, m_line, m_column);
            ++m_pos;
            ++m_line;
            m_column = 1;
            return t;
        }
        // Stops in front of the line end, so a statement followed by a comment still gets its
        // Newline token.
        if (c == '/' && At(1) == '/') {
            while (!AtEnd() && At(0) != '\n' && At(0) != '\r')
                Advance();
            continue;
        }
        break;
    }

    // Kept from before any Advance, so that tokens and errors point at their first character.
    int line = m_line, column = m_column;
    char c = At(0);

    if (IsLetter(c)) {
        size_t start = m_pos;
        while (!AtEnd() && (IsLetter(At(0)) || IsDigit(At(0))))
            Advance();
        if (m_pos - start > MaxIdentifier) {
            ScriptToken t = Make(ScriptToken::Invalid, line, column);
            t.text = "Name longer than 255 characters";
            return t;
        }
        ScriptToken t = Make(ScriptToken::Identifier, line, column);
        t.text = m_text.substr(start, m_pos - start);
        return t;
    }

    // A number may start with a point but not end with one: ".5" is one Real, while "5." gives
    // Integer 5 and then an Invalid token for the point.
    if (IsDigit(c) || (c == '.' && IsDigit(At(1)))) {
        size_t start = m_pos;
        bool real = false;
        while (!AtEnd() && IsDigit(At(0)))
            Advance();
        if (At(0) == '.' && IsDigit(At(1))) {
            real = true;
            Advance();
            while (!AtEnd() && IsDigit(At(0)))
                Advance();
        }
        // The 'e' is taken only when a digit, or a sign and a digit, follows. "1e5" is therefore
        // Real though it is whole, and "2e" fails at the letter test below.
        if ((At(0) == 'e' || At(0) == 'E') && (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
            real = true;
            Advance(2);
            while (!AtEnd() && IsDigit(At(0)))
                Advance();
        }
        // Without this test "12abc" would be split into the number 12 and the name abc.
        if (!AtEnd() && IsLetter(At(0))) {
            ScriptToken t = Make(ScriptToken::Invalid, line, column);
            t.text = "Letter directly after a number";
            return t;
        }
        std::string digits = m_text.substr(start, m_pos - start);
        if (!real) {
            // Decimal integers that do not fit 32 bits become numbers with a fraction.
            unsigned long long v = 0;
            // Leaving the loop at the first value above 2147483647 also keeps v from overflowing
            // on long digit strings. 2147483648 comes out as Real, also after a minus sign,
            // because the sign is a token of its own.
            bool big = false;
            for (char d : digits) {
                v = v * 10 + static_cast<unsigned>(d - '0');
                if (v > 2147483647ull) {
                    big = true;
                    break;
                }
            }
            if (!big) {
                ScriptToken t = Make(ScriptToken::Integer, line, column);
                t.integer = static_cast<int32_t>(v);
                return t;
            }
        }
        // strtod follows the C locale's decimal point; the programs keep the "C" locale for
        // numbers, and the text has only digits, '.', 'e' and a sign here.
        errno = 0;
        double d = std::strtod(digits.c_str(), nullptr);
        // ERANGE is set for results that are too large and may be set for those too small. 1e999
        // is infinite and refused; 1e-999 is at most 1.0 in size and passes as zero or nearly
        // zero.
        if (!std::isfinite(d) || errno == ERANGE) {
            if (!std::isfinite(d) || std::fabs(d) > 1.0) {
                ScriptToken t = Make(ScriptToken::Invalid, line, column);
                t.text = "Number out of range";
                return t;
            }
        }
        ScriptToken t = Make(ScriptToken::Real, line, column);
        t.real = d;
        return t;
    }

    if (c == '"') {
        Advance();
        std::string text;
        for (;;) {
            // A text cannot run over a line end, so a forgotten quote is reported at its opening
            // position and does not swallow the following lines.
            if (AtEnd() || At(0) == '\n' || At(0) == '\r') {
                ScriptToken t = Make(ScriptToken::Invalid, line, column);
                t.text = "Text not closed by a double quote";
                return t;
            }
            char ch = At(0);
            if (ch == '"') {
                // A doubled quote stands for one quote character: "a""b" yields a"b. An empty pair
                // "" yields an empty text, since its second quote is not followed by another.
                if (At(1) == '"') {
                    text += '"';
                    Advance(2);
                    continue;
                }
                Advance();
                break;
            }
            text += ch;
            Advance();
        }
        ScriptToken t = Make(ScriptToken::Text, line, column);
        t.text = std::move(text);
        return t;
    }

    if (c == '#') {
        Advance();
        // The digits must follow at once: "#12" is Field 12, "# 12" is an error.
        if (!IsDigit(At(0))) {
            ScriptToken t = Make(ScriptToken::Invalid, line, column);
            t.text = "Field number expected after '#'";
            return t;
        }
        long long v = 0;
        while (!AtEnd() && IsDigit(At(0))) {
            v = v * 10 + (At(0) - '0');
            // Checked after every digit, so v cannot overflow and the cast to int32_t below keeps
            // the value.
            if (v > 2147483647ll) {
                ScriptToken t = Make(ScriptToken::Invalid, line, column);
                t.text = "Field number out of range";
                return t;
            }
            Advance();
        }
        ScriptToken t = Make(ScriptToken::Field, line, column);
        t.integer = static_cast<int32_t>(v);
        return t;
    }

    auto two = [&](char a, char b) { return c == a && At(1) == b; };
    ScriptToken::Type type = ScriptToken::Invalid;
    size_t length = 1;
    // Pairs are tried before single characters; otherwise "<=" would become Less and Equal. ':',
    // '&' and '|' have no meaning alone and stay Invalid.
    if (two(':', '=')) {
        type = ScriptToken::Assign;
        length = 2;
    } else if (two('=', '=')) {
        type = ScriptToken::Equal;
        length = 2;
    } else if (two('<', '>')) {
        type = ScriptToken::NotEqual;
        length = 2;
    } else if (two('!', '=')) {
        type = ScriptToken::NotEqual;
        length = 2;
    } else if (two('<', '=')) {
        type = ScriptToken::LessEqual;
        length = 2;
    } else if (two('>', '=')) {
        type = ScriptToken::GreaterEqual;
        length = 2;
    } else if (two('&', '&')) {
        type = ScriptToken::AndAnd;
        length = 2;
    } else if (two('|', '|')) {
        type = ScriptToken::OrOr;
        length = 2;
    } else {
        switch (c) {
        case '=': type = ScriptToken::Equal; break;
        case '<': type = ScriptToken::Less; break;
        case '>': type = ScriptToken::Greater; break;
        case '+': type = ScriptToken::Plus; break;
        case '-': type = ScriptToken::Minus; break;
        case '*': type = ScriptToken::Star; break;
        case '/': type = ScriptToken::Slash; break;
        case '%': type = ScriptToken::Percent; break;
        case '(': type = ScriptToken::LParen; break;
        case ')': type = ScriptToken::RParen; break;
        case '[': type = ScriptToken::LBracket; break;
        case ']': type = ScriptToken::RBracket; break;
        case ',': type = ScriptToken::Comma; break;
        case ';': type = ScriptToken::Semicolon; break;
        case '!': type = ScriptToken::Bang; break;
        default: break;
        }
    }
    if (type == ScriptToken::Invalid) {
        ScriptToken t = Make(ScriptToken::Invalid, line, column);
        char buf[64];
        // The cast keeps bytes from 128 up positive, so they are printed as codes such as 228 and
        // not as negative numbers.
        unsigned char uc = static_cast<unsigned char>(c);
        if (uc >= 32 && uc < 127)
            std::snprintf(buf, sizeof buf, "Unexpected character '%c'", c);
        else
            std::snprintf(buf, sizeof buf, "Unexpected character code %u", uc);
        t.text = buf;
        return t;
    }
    Advance(length);
    return Make(type, line, column);
}

// ---- DBScanner ---------------------------------------------------------------------------------------

int DBScanner::lexstringdo(const char* text, long length)
{
    if (!text || length < 0 || length > MaxTextLength)
        return -1;
    // Each text has its own heap string, so a pointer from TopText stays good when a nested script
    // pushes another text and the vector grows.
    m_inputs.push_back(std::make_unique<std::string>(text, static_cast<size_t>(length)));
    return 0;
}

int DBScanner::lexfiledo(const char* path)
{
    if (!path)
        return -1;
    // Binary mode delivers the bytes as they are in the file; Scan handles "\r\n" itself.
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return -1;
    auto text = std::make_unique<std::string>();
    char buf[65536];
    size_t n;
    bool tooLong = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before appending, so the string never grows past the limit; a file of exactly
        // MaxTextLength bytes is still accepted.
        if (text->size() + n > static_cast<size_t>(MaxTextLength)) {
            tooLong = true;
            break;
        }
        text->append(buf, n);
    }
    // fread returns 0 both at the end and on an error. Only ferror tells them apart, and it must
    // be asked before fclose.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLong || failed)
        return -1;
    m_inputs.push_back(std::move(text));
    return 0;
}

void DBScanner::lexendstringdo()
{
    // An empty stack is left alone, but a surplus call inside a nested script would remove the
    // outer script's text.
    if (!m_inputs.empty())
        m_inputs.pop_back();
}

std::vector<ScriptToken> DBScanner::Tokenize(const std::string& text)
{
    std::vector<ScriptToken> tokens;
    ScriptLexer lexer(text);
    for (;;) {
        ScriptToken t = lexer.Take();
        // Both types end the list, so it is never empty and its last token tells whether the text
        // was read completely.
        bool last = t.type == ScriptToken::End || t.type == ScriptToken::Invalid;
        tokens.push_back(std::move(t));
        if (last)
            break;
    }
    return tokens;
}
