/*
 * Turns request urls into AddUrl values and back through one table of names, searched from the
 * top.
 */
#include "AddUrlTable.h"

#include <cctype>
#include <cstring>

namespace {

// An entry's index is its AddUrl value, so the order must follow the enum. The names must be lower
// case, because Matches lowers only the url's letters.
constexpr const char* kNames[AddUrlCount] = {
    "/tidoralogin.add",
    "/tidoralogout.add",
    "/tidoragetunique.add",
    "/tidoragetkalright.add",
    "/tidoragetkalid.add",
    "/tidoragetkals.add",
    "/tidoragetaz.add",
    "/tidorasearch.add",
    "/tidoragetobjects.add",
    "/tidoragetobject.add",
    "/tidoragettermine.add",
    "/tidoragetereignisse.add",
    "/tidoragetaufgaben.add",
    "/tidorasaveaufgabe.add",
    "/tidorasaveereignis.add",
    "/tidorasavetermin.add",
    "/tidoramultioperation.add",
    "/dologin.add",
    "/dologout.add",
    "/changedate.add",
    "/createnewtermin.add",
    "/createnewterminserie.add",
    "/savetermin.add",
    "/edittermin.add",
    "/canceledit.add",
    "/deletetermin.add",
    "/createnewereignis.add",
    "/createnewereignisserie.add",
    "/deleteereignis.add",
    "/editereignis.add",
    "/saveereignis.add",
    "/createnewaufgabe.add",
    "/createnewaufgabenserie.add",
    "/deleteaufgabe.add",
    "/editaufgabe.add",
    "/saveaufgabe.add",
    "/setsettings.add",
    "/search.add",
    "/searchfree.add",
    "/searchfreecont.add",
};

// The url equals the name with `lead` in place of its "/", without regard to case.
bool Matches(const std::string& url, const char* name, char lead)
{
    // Equal lengths are settled first, so the loop cannot read past the end of either text.
    size_t n = std::strlen(name);
    if (url.size() != n || url[0] != lead)
        return false;
    for (size_t i = 1; i < n; ++i)
        if (std::tolower((unsigned char)url[i]) != (unsigned char)name[i])
            return false;
    return true;
}

}   // namespace

const char* AddUrlName(AddUrl url)
{
    // AddUrl::None is -1, so it fails the range check and gives null.
    int i = int(url);
    return i >= 0 && i < AddUrlCount ? kNames[i] : nullptr;
}

AddUrl FindAddUrl(const std::string& url)
{
    // "\DoLogin.add" fits no name with "/" but fits entry 17 with "\", which gives
    // AddUrl::DoLogin.
    for (int i = 0; i < AddUrlCount; ++i)
        if (Matches(url, kNames[i], '/') || Matches(url, kNames[i], '\\'))
            return AddUrl(i);
    return AddUrl::None;
}
