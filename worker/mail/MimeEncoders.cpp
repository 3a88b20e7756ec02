// The encoders of the mails the worker sends (see MimeEncoders.h).
#include "MimeEncoders.h"

namespace {

// Turns text and bytes into forms that a mail can carry over SMTP. The encoders share only the
// constants below, keep no state between calls and do not call one another, so the caller chooses
// the order. That order matters: a soft break of QuotedPrintableEncode can leave a period at the
// start of a line, so DotStuff has to run after it.
const char HexDigits[] = "0123456789ABCDEF";
const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int MaxLine = 76;

bool CopiedAsItIs(unsigned char c)
{
    return (c >= 33 && c <= 60) || (c >= 62 && c <= 126);
}

}   // namespace

std::string QuotedPrintableEncode(const std::string& text, int startColumn)
{
    std::string out;
    out.reserve(text.size() * 3 / 2 + 16);
    int column = startColumn;
    // The loop variable is unsigned so that bytes above 127 give table indexes 0 to 15 below, not
    // negative ones.
    for (unsigned char c : text) {
        const int width = CopiedAsItIs(c) ? 1 : 3;
        // The piece and the "=" of a soft break after it must fit into the line.
        if (column + width > MaxLine - 1) {
            // With startColumn 0, 75 copied bytes fill the line and the next byte (75 + 1 > 75)
            // puts "=" into column 76. An escape at column 73 moves to the next line whole, since
            // 73 + 3 > 75.
            out += "=\r\n";
            column = 0;
        }
        if (width == 1) {
            out.push_back(char(c));
        } else {
            out.push_back('=');
            out.push_back(HexDigits[c >> 4]);
            out.push_back(HexDigits[c & 15]);
        }
        column += width;
    }
    return out;
}

std::string DotStuff(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    bool lineStart = true;
    for (char c : text) {
        // Only a line feed sets lineStart again, so a period after a bare CR is not doubled.
        if (lineStart && c == '.')
            out.push_back('.');
        out.push_back(c);
        lineStart = c == '\n';
    }
    return out;
}

std::string Base64Encode(const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(length / 57 * 78 + 8 + length * 4 / 3);
    int column = 0;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8) | p[i + 2];
        out.push_back(Base64Alphabet[(v >> 18) & 63]);
        out.push_back(Base64Alphabet[(v >> 12) & 63]);
        out.push_back(Base64Alphabet[(v >> 6) & 63]);
        out.push_back(Base64Alphabet[v & 63]);
        column += 4;
        // 57 bytes make exactly 76 characters. Data of just that length gets this line end and the
        // closing one below, so the result ends in two CR LF.
        if (column == MaxLine) {
            out += "\r\n";
            column = 0;
        }
    }
    const size_t rest = length - i;
    // The missing low bytes count as zero: the single byte "M" gives "TQ==", the two bytes "Ma"
    // give "TWE=".
    if (rest == 1) {
        const unsigned v = unsigned(p[i]) << 16;
        out.push_back(Base64Alphabet[(v >> 18) & 63]);
        out.push_back(Base64Alphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8);
        out.push_back(Base64Alphabet[(v >> 18) & 63]);
        out.push_back(Base64Alphabet[(v >> 12) & 63]);
        out.push_back(Base64Alphabet[(v >> 6) & 63]);
        out += "=";
    }
    out += "\r\n";
    return out;
}

std::string CrLfLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR takes a following LF with it, so text that already has CR LF passes unchanged,
        // while CR CR LF gives two line ends.
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool HasEightBit(const std::string& text)
{
    for (unsigned char c : text)
        if (c > 127 || (c < 32 && c != '\r' && c != '\n' && c != '\t'))
            return true;
    return false;
}

std::string HeaderText(const std::string& text)
{
    std::string plain = text;
    // Line ends go first, so that the value cannot start another header line; CR LF becomes two
    // blanks.
    for (char& c : plain)
        if (c == '\r' || c == '\n')
            c = ' ';
    bool needsWords = false;
    for (unsigned char c : plain)
        if (c < 32 || c > 126)
            needsWords = true;
    if (!needsWords)
        return plain;
    static const char Prefix[] = "=?windows-1252?Q?";
    constexpr size_t MaxWord = 75;
    // sizeof counts the terminating zero, hence the - 1: 75 - 17 - 2 leaves 56 characters for the
    // text of a word.
    const size_t room = MaxWord - (sizeof Prefix - 1) - 2;
    std::string out, word;
    auto flush = [&]() {
        if (!out.empty())
            out += "\r\n ";
        out += Prefix;
        out += word;
        out += "?=";
        word.clear();
    };
    for (unsigned char c : plain) {
        std::string piece;
        if (c == ' ') {
            piece = "_";
        } else if (c >= 33 && c <= 126 && c != '=' && c != '?' && c != '_') {
            piece.assign(1, char(c));
        } else {
            piece = "=";
            piece.push_back(HexDigits[c >> 4]);
            piece.push_back(HexDigits[c & 15]);
        }
        // Pieces are never split: after 18 escapes (54 characters) a 19th would need 57, so it
        // opens the next word.
        if (word.size() + piece.size() > room)
            flush();
        word += piece;
    }
    if (!word.empty() || out.empty())
        flush();
    return out;
}
