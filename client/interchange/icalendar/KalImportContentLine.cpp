// KalImportVCal::ReadContentLine: one logical line of the file, unfolded, split into name,
// parameters and value, and decoded (BASE64, QUOTED-PRINTABLE or text with backslash escapes).
#include "KalImportTexts.h"
#include "KalImportVCal.h"
#include "TextCharset.h"

namespace {

constexpr int kEnd = ImportByteSource::End;   // end of the input (or a limit)
// The markers are negative and bytes are 0 to 255, so a test for c < 0 separates them.
constexpr int kEndOfLine = -2;                // CR LF not followed by a blank
constexpr int kLineError = -3;                // the line's error has been set

// A line starts in Name and may pass through parameters, each ParamName followed by ParamValue or
// by Quoted and AfterQuote. The colon leads to one of the last three states, which is kept to the
// end of the line.
enum State { Name, ParamName, ParamValue, Quoted, AfterQuote, Text, QuotedPrintable, Base64 };

// The 6-bit value of a base-64 character: 'A' is 0, 'a' 26, '0' 52. Everything else gives -1, the
// padding '=' included, which the caller handles itself.
signed char Base64Value(int c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<signed char>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<signed char>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<signed char>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Accepts both cases. Anything else gives -1, kEnd too, so the caller can test for a bad digit and
// the end of the input together.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes into a String that may keep its buffer.
void SetString(String& s, const std::string& bytes)
{
    // Needed for empty input, where nothing is set or added below and the old text would otherwise
    // stay.
    s.Clear();
    if (bytes.find('\0') == std::string::npos) {
        if (!bytes.empty())
            s.Set(bytes.data(), static_cast<short>(bytes.size()));
    } else {
        for (char c : bytes)
            s.Add(c);
    }
}

}   // namespace

void KalImportVCal::SetLimitError(ContentLine& line, const char* format, unsigned long long limit)
{
    line.SetError(KalImportLimitText(format, limit));
}

// Runs the bytes from next through a state machine and returns a line object in every case; a
// failure is found in its error, which the caller must test first. A line that ends before its
// colon, an empty one included, is an error.
ContentLinePtr KalImportVCal::ReadContentLine()
{
    ContentLinePtr line = NewContentLine();
    ContentLine& out = *line;
    ImportByteSource& in = m_file;
    // Comes before the first byte is read. The limit counts the bytes of the file, so line breaks
    // and blanks dropped in unfolding use it up too.
    in.BeginLine(limits.maxLineBytes);
    // The scratch strings are members, so their memory can be used again from line to line.
    m_nameScratch.clear();
    m_paramNameScratch.clear();
    m_paramValueScratch.clear();

    // The error of an end of the input: a limit, a read error, or the text of the given id.
    auto endError = [&](int id) {
        // A limit or read error outranks the text of the given id, which is used only when the
        // input really ended. The status has a meaning only after Get returned End, so call this
        // only then.
        switch (in.GetStatus()) {
        case ImportByteSource::LineLimit: SetLimitError(out, KalTextLineTooLong, limits.maxLineBytes); break;
        case ImportByteSource::FileLimit: SetLimitError(out, KalTextFileTooLarge, limits.maxFileBytes); break;
        case ImportByteSource::ReadError: out.SetError(KalTextReadError); break;
        default: out.SetError(KalImportText(id)); break;
        }
    };

    // The next byte of the logical line: CR LF followed by a blank is dropped (folding); CR LF
    // followed by anything else ends the line, and that byte is put back.
    // A LF byte alone ends a line as CR LF does (files written on systems that end lines so).
    auto next = [&]() -> int {
        // A loop, because one dropped fold may be followed directly by another. "SUM", CR LF,
        // blank, "MARY" comes out as SUMMARY.
        for (;;) {
            int c = in.Get();
            if (c == '\n') {
                int after = in.Get();
                if (after == ' ' || after == '\t')
                    continue;
                // End is not a byte and must not be put back. When the input simply ends behind
                // the line break, the line is complete; after a limit or read error nobody knows
                // whether it would have gone on, so that is an error.
                if (after != kEnd) {
                    in.Unget();
                } else if (in.GetStatus() != ImportByteSource::Ok) {
                    endError(351);
                    return kLineError;
                }
                return kEndOfLine;
            }
            if (c != '\r')
                return c;
            int n = in.Get();
            if (n != '\n') {
                // A CR must be followed by LF. Only when End came back is the status asked; a real
                // byte behind the CR gives the text 350 at once.
                if (n == kEnd && in.GetStatus() != ImportByteSource::Ok)
                    endError(350);
                else
                    out.SetError(KalImportText(350));
                return kLineError;
            }
            int after = in.Get();
            if (after == ' ' || after == '\t')
                continue;
            if (after != kEnd) {
                in.Unget();
            } else if (in.GetStatus() != ImportByteSource::Ok) {
                endError(351);
                return kLineError;
            }
            return kEndOfLine;
        }
    };

    auto addParameter = [&]() -> int {
        // Tested before adding, so exactly maxParameters fit. On -1 the error is already set and
        // the caller just returns the line.
        if (uint32_t(out.GetParameterCount()) >= limits.maxParameters) {
            SetLimitError(out, KalTextTooManyParameters, limits.maxParameters);
            return -1;
        }
        std::pair<String, String>& parameter = out.AddParameter();
        SetString(parameter.first, m_paramNameScratch);
        SetString(parameter.second, m_paramValueScratch);
        return 0;
    };

    // Chooses the value state from the ENCODING parameter.
    auto valueState = [&]() -> State {
        // Called at the colon, when all parameters are known. An ENCODING other than these two is
        // read as text with backslash escapes.
        if (out.GetParameterCount() > 0) {
            if (out.ParameterIs("ENCODING", "BASE64"))
                return Base64;
            if (out.ParameterIs("ENCODING", "QUOTED-PRINTABLE"))
                return QuotedPrintable;
        }
        return Text;
    };

    State state = Name;
    int quads = 0;   // base-64 characters of the current group
    int group[4] = {0, 0, 0, 0};

    for (;;) {
        int c = next();
        if (c < 0) {
            if (c == kLineError)
                return line;
            // The name and the parameters may not end the line. A base-64 value may end only
            // between groups: "QUJDRA" stops with two characters waiting and is an error.
            bool mayEnd = state == Text || state == QuotedPrintable || (state == Base64 && quads == 0);
            if (c == kEnd) {
                // A limit or read error is reported even where the value might have ended, since
                // the value may be cut off.
                if (in.GetStatus() != ImportByteSource::Ok)
                    endError(349);
                else if (!mayEnd)
                    out.SetError(KalImportText(349));
            } else if (!mayEnd) {
                out.SetError(KalImportText(351));
            }
            if (state == Name)
                SetString(out.name, m_nameScratch);   // what was gathered stays in the line
            // Waits for the end because DecideUtf8 looks at the whole value along with the CHARSET
            // parameter, which may be absent. Base-64 bytes are left as decoded.
            if ((state == Text || state == QuotedPrintable) && !out.HasError()) {
                const String* charset = out.FindParameter("CHARSET");
                if (DecideUtf8(charset ? charset->GetS() : nullptr, out.GetValueText(), out.GetValueLength()))
                    out.ConvertUtf8Value();
            }
            break;
        }

        switch (state) {
        case Name:
            if (c == ';') {
                SetString(out.name, m_nameScratch);
                m_paramNameScratch.clear();
                state = ParamName;
            } else if (c == ':') {
                SetString(out.name, m_nameScratch);
                // No parameter has been read on this path, so the value is read as text.
                state = valueState();
            } else if (c != ' ' && c != '\t') {
                // Blanks within the name are dropped. The size is tested before the byte is added,
                // so a name of exactly maxNameBytes passes.
                if (m_nameScratch.size() >= limits.maxNameBytes) {
                    SetLimitError(out, KalTextNameTooLong, limits.maxNameBytes);
                    return line;
                }
                m_nameScratch.push_back(static_cast<char>(c));
            }
            break;

        case ParamName:
            // Only "=" ends a parameter name. In "X;FOO:bar" the colon and what follows are
            // gathered into the name, and the end of the line then gives an error.
            if (c == '=') {
                m_paramValueScratch.clear();
                state = ParamValue;
            } else if (c != ' ' && c != '\t') {
                if (m_paramNameScratch.size() >= limits.maxNameBytes) {
                    SetLimitError(out, KalTextNameTooLong, limits.maxNameBytes);
                    return line;
                }
                m_paramNameScratch.push_back(static_cast<char>(c));
            }
            break;

        case ParamValue:
            if (c == ';') {
                if (addParameter() != 0)
                    return line;
                m_paramNameScratch.clear();
                state = ParamName;
            } else if (c == ':') {
                if (addParameter() != 0)
                    return line;
                state = valueState();
            } else if (c == '"') {
                // A quote may only open the value; behind other characters it is an error. Blanks
                // are kept in parameter values, unlike in names, so a blank before the quote
                // counts as such a character.
                if (!m_paramValueScratch.empty()) {
                    out.SetError(KalImportText(352));
                    return line;
                }
                state = Quoted;
            } else {
                if (m_paramValueScratch.size() >= limits.maxParameterBytes) {
                    SetLimitError(out, KalTextParameterTooLong, limits.maxParameterBytes);
                    return line;
                }
                m_paramValueScratch.push_back(static_cast<char>(c));
            }
            break;

        case Quoted:
            // Within quotes ";" and ":" are plain bytes: TZID="a;b:c" gives the value a;b:c. The
            // parameter is stored at the closing quote, so AfterQuote must not add it again.
            if (c == '"') {
                if (addParameter() != 0)
                    return line;
                state = AfterQuote;
            } else {
                if (m_paramValueScratch.size() >= limits.maxParameterBytes) {
                    SetLimitError(out, KalTextParameterTooLong, limits.maxParameterBytes);
                    return line;
                }
                m_paramValueScratch.push_back(static_cast<char>(c));
            }
            break;

        case AfterQuote:
            if (c == ';') {
                m_paramNameScratch.clear();
                state = ParamName;
            } else if (c == ':') {
                state = valueState();
            } else if (c != ' ' && c != '\t') {
                out.SetError(KalImportText(353));
                return line;
            }
            break;

        case Text:
            if (c == '\\') {
                // Taken through next, so a backslash and its letter may be split by a fold. "a\,
                // b" gives "a, b", a doubled backslash gives one, and \n becomes CR LF.
                int e = next();
                if (e == kLineError)
                    return line;
                if (e == kEnd) {
                    endError(354);
                    return line;
                }
                if (e == kEndOfLine) {
                    // A backslash at the very end of a line escapes nothing: it is kept.
                    out.AppendByte('\\');
                    return line;
                }
                if (e == 'n' || e == 'N') {
                    out.AppendByte('\r');
                    out.AppendByte('\n');
                } else {
                    out.AppendByte(static_cast<char>(e));
                }
            } else {
                out.AppendByte(static_cast<char>(c));
            }
            break;

        case QuotedPrintable:
            if (c == '=') {
                // The bytes after "=" are read as they stand: a line break here is a soft one.
                int h1 = in.Get();
                // The soft break adds nothing to the value, which goes on with the next line. When
                // a single CR or LF made the break, the ordinary byte read behind it is put back.
                if (h1 == '\r' || h1 == '\n') {
                    int h2 = in.Get();
                    if (h2 != '\r' && h2 != '\n' && h2 != kEnd)
                        in.Unget();
                    break;
                }
                int h2 = h1 == kEnd ? kEnd : in.Get();
                int v1 = HexValue(h1);
                int v2 = HexValue(h2);
                // "=3D" gives 3 * 16 + 13 = 61, the "=" itself. Both digits must be present and
                // valid; the status is asked only when one of them was End.
                if (v1 < 0 || v2 < 0) {
                    if ((h1 == kEnd || h2 == kEnd) && in.GetStatus() != ImportByteSource::Ok)
                        endError(355);
                    else
                        out.SetError(KalImportText(355));
                    return line;
                }
                out.AppendByte(static_cast<char>(v1 * 16 + v2));
            } else {
                out.AppendByte(static_cast<char>(c));
            }
            break;

        case Base64: {
            // Blanks and other foreign characters are skipped. "=" is taken only as the third or
            // fourth character of a group, where padding can stand.
            bool keep = Base64Value(c) >= 0 || (c == '=' && quads >= 2);
            if (!keep)
                break;
            group[quads++] = c;
            if (quads == 4) {
                quads = 0;
                auto v = [](int ch) {
                    signed char x = Base64Value(ch);
                    return x < 0 ? 0 : int(x);
                };
                // Four characters of 6 bits make three bytes, and padding counts as 0 bits. "QUJD"
                // has the values 16, 20, 9 and 3, together 0x414243, which is "ABC".
                uint32_t bits = (uint32_t(v(group[0])) << 18) | (uint32_t(v(group[1])) << 12) |
                                (uint32_t(v(group[2])) << 6) | uint32_t(v(group[3]));
                // The padding tells how many bytes are real: "QQ==" gives only "A" and "QUI="
                // gives "AB". Without this test zero bytes would be added to the value.
                if (group[3] == '=' && group[2] == '=') {
                    out.AppendByte(static_cast<char>(bits >> 16));
                } else if (group[3] == '=') {
                    out.AppendByte(static_cast<char>(bits >> 16));
                    out.AppendByte(static_cast<char>(bits >> 8));
                } else {
                    out.AppendByte(static_cast<char>(bits >> 16));
                    out.AppendByte(static_cast<char>(bits >> 8));
                    out.AppendByte(static_cast<char>(bits));
                }
            }
            break;
        }
        }
    }
    return line;
}
