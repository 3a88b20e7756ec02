/*
 * Helpers for building the day page: text output, tag parsing, and the choice of calendars and
 * objects to show. Text goes out either through Appendf, which tries a small formatter before
 * vsnprintf, or through a GridFormat parsed once and filled repeatedly; both share AppendDecimal.
 * MarkShown stores its choice in the engine's calendars and NthShown reads it back, so marking has
 * to come first.
 */
#include "DayPageSupport.h"

#include "DayPage.h"
#include "KalRechtMask.h"
#include "OutputBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace daypage {

namespace {

void AppendDecimal(std::string& out, int value, int width)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // Negating as unsigned keeps the smallest int well defined, where -value would overflow.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int sign = value < 0 ? 1 : 0;
    // The sign counts towards the width, as in printf: -5 with width 3 gives "-05". Stopping at
    // digits + 1 keeps a place for the minus.
    for (int length = int(end - p) + sign; length < width && p > digits + 1; ++length)
        *--p = '0';
    if (sign)
        *--p = '-';
    out.append(p, size_t(end - p));
}

// The day page's formats hold long runs of HTML and a few numbers and texts: "%%", "%s",
// "%d" and "%0Nd" (one digit N) are written here, byte for byte what vsnprintf writes, without
// printf's staging of every character. False at the first other conversion (out then holds
// a part of the text, which the caller drops).
bool FastAppendf(std::string& out, const char* f, va_list args)
{
    for (;;) {
        const char* mark = std::strchr(f, '%');
        if (!mark) {
            out.append(f);
            return true;
        }
        out.append(f, size_t(mark - f));
        f = mark + 1;
        if (*f == '%') {
            out += '%';
            ++f;
        } else if (*f == 's') {
            const char* text = va_arg(args, const char*);
            out.append(text ? text : "(null)");
            ++f;
        } else if (*f == 'd') {
            AppendDecimal(out, va_arg(args, int), 0);
            ++f;
        } else if (f[0] == '0' && f[1] >= '1' && f[1] <= '9' && f[2] == 'd') {
            AppendDecimal(out, va_arg(args, int), f[1] - '0');
            f += 3;
        } else {
            // Also reached for a lone '%' at the end of the format.
            return false;
        }
    }
}

}   // namespace

// Splits the format into literal runs, each followed by one value. "a%02db" becomes the text "ab"
// with pieces "a" (width 2) and "b" (width -1, no value after it). An unsupported conversion
// clears everything, so Append then writes nothing.
GridFormat::GridFormat(const char* format)
{
    const char* f = format;
    std::string text;
    for (;;) {
        const char* mark = std::strchr(f, '%');
        if (!mark) {
            text.append(f);
            break;
        }
        text.append(f, size_t(mark - f));
        f = mark + 1;
        if (*f == '%') {
            text += '%';
            ++f;
            continue;
        }
        int width = 0;
        if (*f == 's' || *f == 'd') {
            ++f;
        } else if (f[0] == '0' && f[1] >= '1' && f[1] <= '9' && f[2] == 'd') {
            width = f[1] - '0';
            f += 3;
        } else {
            m_valid = false;
            m_pieces.clear();
            m_text.clear();
            return;
        }
        m_pieces.push_back({m_text.size(), text.size(), width});
        m_text += text;
        text.clear();
    }
    m_pieces.push_back({m_text.size(), text.size(), -1});
    m_text += text;
}

void GridFormat::Append(std::string& out, std::initializer_list<Arg> args) const
{
    const Arg* arg = args.begin();
    for (const Piece& piece : m_pieces) {
        out.append(m_text.data() + piece.at, piece.length);
        // With too few arguments the remaining literal text is still written, just without values;
        // surplus arguments are ignored. The argument's own type, not the conversion letter,
        // decides how it is written.
        if (piece.width < 0 || arg == args.end())
            continue;
        if (arg->isText)
            out.append(arg->text, arg->length);
        else
            AppendDecimal(out, arg->number, piece.width);
        ++arg;
    }
}

void Appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // FastAppendf uses up args even when it gives up, so the fallback needs its own untouched
    // copy.
    va_copy(again, args);
    const size_t start = out.size();
    const bool written = FastAppendf(out, format, args);
    va_end(args);
    if (written) {
        va_end(again);
        return;
    }
    // Drops whatever the fast path wrote before it met the unsupported conversion.
    out.resize(start);
    va_list measure;
    va_copy(measure, again);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, measure);
    va_end(measure);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (size_t(n) < sizeof small) {
        out.append(small, size_t(n));
    } else {
        const size_t at = out.size();
        // One extra byte for the terminator vsnprintf writes, cut off again afterwards. A result
        // of 511 characters still fits the small buffer; 512 comes here.
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(&out[at], size_t(n) + 1, format, again);
        out.resize(at + size_t(n));
    }
    va_end(again);
}

void AppendEscaped(std::string& out, const String& text)
{
    HtmlEscapeAppend(out, text.GetS(), size_t(text.Length() > 0 ? text.Length() : 0), false);
}

long LeadingNumber(const char* text)
{
    return text ? std::strtol(text, nullptr, 10) : 0;
}

// "#day.htm#2/+1" gives url "day.htm", selector 2 and modifier "+1". Without a closing '#' the
// whole rest is the url and the selector is 0. Only the stored url is cut to 200 characters;
// parsing goes on behind the full one.
ListTag ParseListTag(const char* parameter, bool wholeTagSlash)
{
    ListTag tag;
    const char* p = parameter ? parameter : "";
    if (*p == '#') {
        const char* end = std::strchr(p + 1, '#');
        const size_t len = end ? size_t(end - (p + 1)) : std::strlen(p + 1);
        tag.url.assign(p + 1, std::min<size_t>(len, 200));
        p = end ? end + 1 : p + 1 + len;
    }
    tag.selector = LeadingNumber(p);
    // With wholeTagSlash a slash inside the url counts too: "#a/b#2" then has the modifier "b#2",
    // otherwise none.
    const char* slash = std::strchr(wholeTagSlash ? (parameter ? parameter : "") : p, '/');
    if (slash) {
        tag.hasModifier = true;
        tag.modifier = slash + 1;
    }
    return tag;
}

// A weekday name, in either case and judged by its first three letters, picks that day in the
// date's own week, which needs GetDayOfWeek to count from Monday as 0: a Friday with "wed" goes
// back two days. Anything else is a day offset, 0 when no number leads.
XDatum ModifiedDate(XDatum date, const std::string& modifier)
{
    static const char* const Days[7] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    if (modifier.size() >= 3) {
        for (int d = 0; d < 7; ++d) {
            bool same = true;
            for (int i = 0; i < 3; ++i)
                same = same && std::toupper((unsigned char)modifier[size_t(i)]) == Days[d][i];
            if (same)
                return date - date.GetDayOfWeek() + d;
        }
    }
    return date + int(LeadingNumber(modifier.c_str()));
}

bool SeesIn(const OmbraKalender& engine, const OmbraObject& o, int32_t kalId)
{
    const OmbraLogin* login = engine.GetAktLogin();
    if (!login)
        return false;
    const KalRechtBits bits = KalRechtBits::Of(o.GetKalObjectType());
    const int32_t rights = engine.GetKalRecht(kalId);
    if (!login->GetAdmin() && !(rights & bits.view))
        return false;
    // Administrators skip the view right above but not this one: a private object needs the
    // private right in kalId for them too.
    return !o.GetPrivate() || (rights & bits.priv);
}

void MarkShown(OmbraKalender& engine, const std::vector<int32_t>& showCals)
{
    // Every calendar is written, so marks from an earlier call are cleared; a listed id the login
    // may not see stays unmarked.
    for (OmbraBenutzer* c = engine.GetBenutzer(); c; c = c->GetNext())
        c->SetShow(std::find(showCals.begin(), showCals.end(), c->GetId()) != showCals.end() &&
                   DayPageCalendarVisible(engine, c));
}

OmbraBenutzer* NthShown(OmbraKalender& engine, long n)
{
    long seen = 0;
    // Counts from 1 in the engine's calendar order, not the order of the ids given to MarkShown; n
    // of 0 or less finds nothing.
    for (OmbraBenutzer* c = engine.GetBenutzer(); c; c = c->GetNext())
        if (c->GetShow() && ++seen == n)
            return c;
    return nullptr;
}

void AppendTo(OutputBuffer* output, const std::string& text)
{
    if (output && !text.empty())
        output->Append(text.data(), text.size());
}

}   // namespace daypage

bool DayPageCalendarVisible(const OmbraKalender& engine, const OmbraBenutzer* calendar)
{
    // Tested before the administrator rule, so a linked calendar is hidden from administrators as
    // well.
    if (!calendar || calendar->IsLinked())
        return false;
    const OmbraLogin* login = engine.GetAktLogin();
    if (!login)
        return false;
    return login->GetAdmin() || engine.GetKalRecht(calendar->GetId()) != 0;
}
