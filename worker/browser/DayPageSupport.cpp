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

void Appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (size_t(n) < sizeof small) {
        out.append(small, size_t(n));
    } else {
        const size_t at = out.size();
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

long LeadingNumber(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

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
    const char* slash = std::strchr(wholeTagSlash ? (parameter ? parameter : "") : p, '/');
    if (slash) {
        tag.hasModifier = true;
        tag.modifier = slash + 1;
    }
    return tag;
}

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
    return !o.GetPrivate() || (rights & bits.priv);
}

void MarkShown(OmbraKalender& engine, const std::vector<int32_t>& showCals)
{
    for (OmbraBenutzer* c = engine.GetBenutzer(); c; c = c->GetNext())
        c->SetShow(std::find(showCals.begin(), showCals.end(), c->GetId()) != showCals.end() &&
                   DayPageCalendarVisible(engine, c));
}

OmbraBenutzer* NthShown(OmbraKalender& engine, long n)
{
    long seen = 0;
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

}  // namespace daypage

bool DayPageCalendarVisible(const OmbraKalender& engine, const OmbraBenutzer* calendar)
{
    if (!calendar || calendar->IsLinked())
        return false;
    const OmbraLogin* login = engine.GetAktLogin();
    if (!login)
        return false;
    return login->GetAdmin() || engine.GetKalRecht(calendar->GetId()) != 0;
}
