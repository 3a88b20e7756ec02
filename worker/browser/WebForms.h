#pragma once
// The edit forms and the search pages of the browser interface: the generators behind the
// tags "EditTerminForm", "EditEreignisForm", "EditAufgabeForm", "SearchForm", "SearchResult"
// and "SearchFreeForm", and the three sub-forms of the edit forms (calendars, reminder,
// recurrence).
//
// Every generator runs in the tag frame (WebPageContext.h): the state is there and locked,
// the pooled engine's current login is the state's. The forms only read the state;
// HtmlSearchResult moves the state's search position and so runs under the exclusive lock.
// Every value written into a form field comes back byte for byte when the browser posts it
// (HtmlFieldEscape); every text is written whole, whatever its length.
#include "WebPageContext.h"

#include <cstdint>
#include <string>
#include <vector>

class OmbraWiederkehrend;

// The "#"-introduced parameters of a tag: while the next character is "#", the text up to the
// following "#" or the end, of which the first 200 characters are kept. At most `count`.
std::vector<std::string> ReadTagParameters(const char* parameter, size_t count);

// The four urls behind an edit form's tag: page, save, cancel and delete. Once read, the page,
// save and delete urls that the tag gave carry "?" (or "&" when they hold a "?" already) so
// that the identifiers of the edit can follow.
struct EditFormUrls {
    std::string page;
    std::string save;
    std::string cancel;
    std::string del;

    static EditFormUrls Read(const char* parameter);
    // "<prefix>KalId=<kal>&<prefix>Id=<id>" to the page and the save url.
    void AppendPair(const char* prefix, int32_t kal, int32_t id);
    // "<prefix>Id=<id>" to the delete url.
    void AppendDeleteId(const char* prefix, int32_t id);
};

int HtmlEditTerminForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlEditEreignisForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlEditAufgabeForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlSearchForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlSearchResult(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlSearchFreeForm(WebPageContext& page, const char* parameter, OutputBuffer* output);

// The sub-forms. `pageUrl` and `saveUrl` carry the identifiers of the edit already; the first
// tab is the main page's image and width. The recurrence page writes nothing without a
// recurrence part. Each returns 1.
int HtmlSerieEdit(WebPageContext& page, const std::string& pageUrl, const std::string& saveUrl,
                  const std::string& cancelUrl, OutputBuffer* output, const OmbraWiederkehrend* recurrence,
                  const char* firstTab, int firstTabWidth);
int HtmlCalEdit(WebPageContext& page, const std::string& pageUrl, const std::string& saveUrl,
                const std::string& cancelUrl, OutputBuffer* output, const char* firstTab, int firstTabWidth);
int HtmlAlarmEdit(WebPageContext& page, const std::string& pageUrl, const std::string& saveUrl,
                  const std::string& cancelUrl, OutputBuffer* output, const char* firstTab, int firstTabWidth);

// The most hits one result page of an ordinary search lists; a free-time page lists 10.
inline constexpr int SearchResultMaxRows = 500;
inline constexpr int SearchResultFreeRows = 10;
