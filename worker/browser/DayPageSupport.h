#pragma once
// Helpers shared by the day page's generators (not for other callers).
#include "HtmlHelpers.h"
#include "OmbraKalender.h"
#include "OmbraObject.h"
#include "OutputBuffer.h"
#include "XDatum.h"

#include <cstdarg>
#include <initializer_list>
#include <string>
#include <vector>

namespace daypage {

// printf into the end of out, whatever the length.
void Appendf(std::string& out, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void AppendEscaped(std::string& out, const String& text);   // HtmlEscape, "<br>" not kept

// A format of the appointment grid's cells, split once into its runs of text and its
// conversions ("%%", "%s", "%d", "%0Nd" with one digit N), so that the hundreds of cells of a
// grid copy known lengths instead of looking for every "%" again. Append writes byte for
// byte what Appendf writes for the same format and values: a "%d" or "%0Nd" takes an int, a
// "%s" a text (a null one is written "(null)"). A format with another conversion is refused
// when it is made (Valid() false) and then writes nothing.
class GridFormat {
public:
    struct Arg {
        Arg(int number) : isText(false), number(number) {}
        Arg(const char* text)
            : isText(true), text(text ? text : "(null)"), length(std::char_traits<char>::length(this->text))
        {
        }
        Arg(const std::string& text) : isText(true), text(text.data()), length(text.size()) {}
        bool isText;
        int number = 0;
        const char* text = nullptr;
        size_t length = 0;
    };

    explicit GridFormat(const char* format);
    bool Valid() const { return m_valid; }
    // The values in the order of the conversions; missing ones are written as nothing.
    void Append(std::string& out, std::initializer_list<Arg> args) const;

private:
    struct Piece {
        size_t at = 0, length = 0;   // the text before the conversion
        int width = -1;              // -1: no conversion (the format's end), else its width
    };
    std::string m_text;
    std::vector<Piece> m_pieces;
    bool m_valid = true;
};

// The parameters of a list or grid tag: "#url#" (cut to 200 characters), the signed number
// behind it, and the text behind a "/".
struct ListTag {
    std::string url;
    long selector = 0;
    bool hasModifier = false;
    std::string modifier;
};
// wholeTagSlash: the "/" is looked for in the whole parameter (the url included), else only
// behind the url.
ListTag ParseListTag(const char* parameter, bool wholeTagSlash);
// The date of a modifier: a weekday of date's week (Monday first) by its first three letters
// in any case, else the signed number of days (none: 0).
XDatum ModifiedDate(XDatum date, const std::string& modifier);
// A signed decimal number at the start (blanks and a sign allowed), 0 without one.
long LeadingNumber(const char* text);

// The symbol facts of a calendar object for HtmlObjectSymbols.
class ObjectFacts : public ObjectSymbolFacts {
public:
    explicit ObjectFacts(const OmbraObject& o) : m_o(o) {}
    int HasAnyAsk(int state) const override { return m_o.GetIdList().HasAnyAsk(state); }
    int GetAsk(long calendarId) const override { return m_o.GetIdList().GetAsk(int32_t(calendarId)); }
    int HasValidReminder() const override { return m_o.GetErinnerung().GetValid(); }
    int IsWiederkehrend() const override { return m_o.IsWiederkehrend(); }
    int HasNotiz() const override { return m_o.HasNotiz(); }
    int GetPrivate() const override { return m_o.GetPrivate(); }

private:
    const OmbraObject& m_o;
};

// May the login see the object in that calendar (view right of its family, and the private
// right for a private object).
bool SeesIn(const OmbraKalender& engine, const OmbraObject& o, int32_t kalId);

// Sets every calendar's shown flag: in ShowCals and visible to the login.
void MarkShown(OmbraKalender& engine, const std::vector<int32_t>& showCals);
// The n-th shown calendar (from 1) in list order, or null.
OmbraBenutzer* NthShown(OmbraKalender& engine, long n);

void AppendTo(OutputBuffer* output, const std::string& text);

}   // namespace daypage
