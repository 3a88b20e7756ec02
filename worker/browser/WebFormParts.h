#pragma once
// The pieces the edit forms and the search forms share: the frame of a form (a centred table
// of width 460 on #D7EBFF with grey side borders), its tab bar, field rows, spacer rows and
// button rows; selects; the field and text escapes; the names of logins and calendars.
#include "HtmlHelpers.h"
#include "OutputBuffer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FileSet;
class OmbraKalender;
class OmbraObject;

namespace webforms {

// A value for a field's "value" attribute or a text area, every byte kept.
void AppendField(std::string& h, const char* text, size_t length);
void AppendField(std::string& h, const String& text);
// A text shown on the page (line breaks not kept), whole whatever its length.
void AppendShown(std::string& h, const char* text, size_t length);
void AppendShown(std::string& h, const String& text);
void AppendNumber(std::string& h, long value);
void AppendTo(OutputBuffer* output, const std::string& h);

// The label font: bold, Arial/Helvetica, size 2, #000080.
void AppendLabel(std::string& h, const char* label);
// The small font of hints and check box texts (size 1).
void AppendSmall(std::string& h, const char* text);

inline constexpr char InputStyle[] = " style=\"font-family: Arial,Helvetica; font-size: 14px\"";

// The start of the form and its table; the end of the table, the centring and the form.
void AppendFormHead(std::string& h, const char* form);
void AppendFormEnd(std::string& h);

// The link that sets the form's action to `url` followed by `suffix` and submits it.
std::string SubmitLink(const char* form, const std::string& url, const char* suffix = "");

// The tab bar across `columns` columns. `ownPage` is the page shown (a plain framed image);
// the others submit the form to the page url with "&ObjectPage=" and their number. The series
// tab is written only with `withSeries`.
void AppendTabBar(std::string& h, const char* form, const std::string& pageUrl, const char* firstTab, int firstTabWidth,
                  int ownPage, bool withSeries, int columns);

// The border cells of a row (grey line outside, a transparent 1 by `height` image inside).
void AppendLeftBorder(std::string& h, int height = 3, bool bottom = false, const char* width = "5%");
void AppendRightBorder(std::string& h, int height = 3, bool bottom = false, const char* width = "5%");
// A spacer row: the borders and one cell over the inner columns with a 1 by `height` image.
void AppendSpacerRow(std::string& h, int columns, int height = 3);
// A row of the six-column edit frame: label (may be empty), then the field cell's HTML.
void AppendEditRow(std::string& h, const char* label, const std::string& field, bool top = false, bool left = false);
// The button row (delete link only when `deleteUrl` is given) and the closing row.
void AppendButtonRows(std::string& h, const char* form, const std::string* deleteUrl, const std::string& saveUrl,
                      const std::string& cancelUrl, int columns);

// One <option>, marked when `selected`.
void AppendOption(std::string& h, long value, const char* text, bool selected);

// A check box with the value "ON".
void AppendCheckBox(std::string& h, const char* name, bool checked, const char* extra = "");

// The logins of LoginTable in the order of the selection: id and name.
std::vector<std::pair<int32_t, std::string>> ReadLogins(FileSet* fs);
// The name of the login with that id when exactly one row has it, else empty.
std::string LoginName(FileSet* fs, int32_t id);

// The symbol facts of a calendar object.
class ObjectFacts : public ObjectSymbolFacts {
public:
    explicit ObjectFacts(const OmbraObject& o) : m_o(o) {}
    int HasAnyAsk(int state) const override;
    int GetAsk(long calendarId) const override;
    int HasValidReminder() const override;
    int IsWiederkehrend() const override;
    int HasNotiz() const override;
    int GetPrivate() const override;

private:
    const OmbraObject& m_o;
};

// The confirmation row of an edit form's main page for the calendar `editKal`, with the
// select `selectName`; nothing when the engine knows no local calendar of that id.
void AppendConfirmRow(std::string& h, OmbraKalender& engine, const OmbraObject& object, int32_t editKal,
                      const char* selectName);

// The local calendars of the engine's list (server name empty), in list order, that the
// engine's current login may see or work in for objects of `family` (an administrator: all).
// family 0: every local calendar.
std::vector<std::pair<int32_t, String>> LocalCalendars(OmbraKalender& engine, int family = 0);

}   // namespace webforms
