/*
 * Builds small pieces of HTML for browser pages: dates, times, colours, escaped text and rows of
 * symbol images, and also appends to a growing byte buffer. Escaped text and symbol rows are
 * gathered in a std::string and turned into a String at the end, where one shared step cuts them
 * to the length a String can take. The functions share nothing but constant tables, so they can be
 * called in any order.
 */
#include "HtmlHelpers.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// HTML 4 entities of the Latin-1 bytes 161 to 255.
const char* const Latin1Entities[95] = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",   "laquo",
    "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",
    "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
    "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",
    "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute",
    "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash",
    "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The length goes to Set as a short, so 32767 is the most that can pass; an empty text leaves the
// String as constructed.
String ToString(const std::string& text)
{
    String s;
    size_t n = text.size();
    if (n > 32767) {
        n = 32767;
        // Do not cut an entity in two.
        size_t amp = text.rfind('&', n);
        // The entities written here have at most 8 characters, so only an "&" less than 10 before
        // the cut can be split. With "&quot;" starting at 32763 its ";" lies at 32768, and the cut
        // moves back to 32763.
        if (amp != std::string::npos && n - amp < 10 && text.find(';', amp) >= n)
            n = amp;
    }
    if (n > 0)
        s.Set(text.data(), short(n));
    return s;
}

}   // namespace

String HtmlDate(const XDatum& date)
{
    char text[40];
    std::snprintf(text, sizeof text, "%d/%d/%d", date.GetMonth(), date.GetDay(), date.GetYear());
    return String(text);
}

String HtmlTime(const XTime& time)
{
    int hour = time.GetHour();
    int minute = time.GetMinute();
    char text[40];
    // Hours 0 and 12 both show as 12, so they need cases of their own; hour 13 reaches the last
    // case and gives 01.
    if (hour == 0)
        std::snprintf(text, sizeof text, "12:%02d AM", minute);
    else if (hour < 12)
        std::snprintf(text, sizeof text, "%02d:%02d AM", hour, minute);
    else if (hour == 12)
        std::snprintf(text, sizeof text, "12:%02d PM", minute);
    else
        std::snprintf(text, sizeof text, "%02d:%02d PM", hour - 12, minute);
    return String(text);
}

String HtmlColor(uint32_t color)
{
    char text[16];
    // Red lies in the low byte: 0x00FF8000 gives 00, 80 and FF, so the text is "#0080FF".
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(color & 0xFF), unsigned((color >> 8) & 0xFF),
                  unsigned((color >> 16) & 0xFF));
    return String(text);
}

void HtmlEscapeAppend(std::string& out, const char* text, size_t length, bool keepBr)
{
    if (!text)
        return;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        // The length test keeps memcmp inside the text: with fewer than four bytes left, a "<" is
        // escaped like the others.
        if (keepBr && c == '<' && i + 4 <= length && std::memcmp(text + i, "<br>", 4) == 0) {
            out += "<br>";
            i += 3;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&#39;"; continue;
        case '\n': out += "<br>"; continue;
        default: break;
        }
        if (c < 32 || (c >= 127 && c <= 160))
            continue;
        // The test before has dropped 127 to 160, so the index runs from 0 to 94, the whole table.
        if (c >= 161) {
            out += '&';
            out += Latin1Entities[c - 161];
            out += ';';
            continue;
        }
        out += char(c);
    }
}

String HtmlEscape(const char* text, int keepBr)
{
    std::string out;
    if (text)
        HtmlEscapeAppend(out, text, std::strlen(text), keepBr != 0);
    return ToString(out);
}

String HtmlEscape(const String& text, int keepBr)
{
    std::string out;
    HtmlEscapeAppend(out, text.GetS(), size_t(text.Length() > 0 ? text.Length() : 0), keepBr != 0);
    return ToString(out);
}

std::string HtmlSymbolImage(const char* name)
{
    std::string image = "<img border=\"0\" src=\"";
    image += name;
    image += ".gif\" align=\"absmiddle\" width=\"16\" height=\"16\">"
             "<img border=\"0\" src=\"pixtrans.gif\" height=\"1\" width=\"3\">";
    return image;
}

String HtmlObjectSymbols(const ObjectSymbolFacts& object, long calendarId, int mask, int type, int priority)
{
    std::string row;
    if ((mask & SymbolPriority) && priority >= 1 && priority <= 10) {
        char name[16];
        std::snprintf(name, sizeof name, "priority%d", priority);
        row += HtmlSymbolImage(name);
    }
    if ((mask & SymbolAsk) && object.HasAnyAsk(-1)) {
        // State 3 on some calendar selects a "no" variant: state 1 of calendarId then gives
        // "asksetotherno" instead of "askset". When calendarId has none of the states 1 to 3, a
        // state 3 elsewhere counts first, then a state 1, and "askotheryes" is what remains.
        bool refused = object.HasAnyAsk(3) != 0;
        const char* name;
        switch (object.GetAsk(calendarId)) {
        case 1: name = refused ? "asksetotherno" : "askset"; break;
        case 2: name = refused ? "asksetyesotherno" : "asksetyes"; break;
        case 3: name = "asksetno"; break;
        default: name = refused ? "askotherno" : (object.HasAnyAsk(1) ? "askother" : "askotheryes"); break;
        }
        row += HtmlSymbolImage(name);
    }
    if ((mask & SymbolReminder) && object.HasValidReminder())
        row += HtmlSymbolImage("alarm");
    if ((mask & SymbolSeries) && object.IsWiederkehrend())
        row += HtmlSymbolImage("serie");
    if ((mask & SymbolNote) && object.HasNotiz())
        row += HtmlSymbolImage("notice");
    static const char* const typeImages[] = {"info", "question", "exclamation", "stop"};
    // The table starts at type 2, so 2 gives "info" and 5 gives "stop"; other types get no image.
    if (type >= 2 && type <= 5)
        row += HtmlSymbolImage(typeImages[type - 2]);
    if ((mask & SymbolPrivate) && object.GetPrivate())
        row += HtmlSymbolImage("private");
    return ToString(row);
}

int AppendBytes(const void* bytes, int count, std::unique_ptr<char[]>& data, int& capacity, int& length)
{
    if (count <= 0)
        return 0;
    if (!bytes)
        return -1;
    // A null buffer is allocated even if the capacity would do. From capacity 0, 200 bytes give a
    // block of 1200, which leaves 1000 for later calls.
    if (length + count > capacity || !data) {
        int size = capacity + count + 1000;
        std::unique_ptr<char[]> block(new (std::nothrow) char[size_t(size)]);
        if (!block)
            return -1;
        // The old content is copied before the assignment below frees the old block; bytes must
        // therefore not point into this buffer.
        if (length > 0)
            std::memcpy(block.get(), data.get(), size_t(length));
        data = std::move(block);
        capacity = size;
    }
    std::memcpy(data.get() + length, bytes, size_t(count));
    length += count;
    return 0;
}
