/*
 * Builds the HTML pieces that the forms are made of, appending to a string the caller owns, and
 * reads the logins, calendars and tag parameters they need. Data goes through AppendField inside
 * attributes and through AppendShown in page text, while labels, small texts and option texts are
 * taken as finished markup. AppendFormHead opens a form and AppendFormEnd closes it after the
 * rows; OK and tab links post it by way of SubmitLink. AppendTo hands the finished string to the
 * output.
 */
#include "WebFormParts.h"

#include "HtmlFieldEscape.h"
#include "KalRechtMask.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraObject.h"
#include "TBed.h"
#include "WebForms.h"

#include <cstring>

namespace webforms {

void AppendField(std::string& h, const char* text, size_t length)
{
    HtmlFieldEscapeAppend(h, text, length);
}

void AppendField(std::string& h, const String& text)
{
    HtmlFieldEscapeAppend(h, text.GetS(), size_t(text.Length()));
}

// A null text adds nothing, whatever the length says.
void AppendShown(std::string& h, const char* text, size_t length)
{
    if (text)
        HtmlEscapeAppend(h, text, length, false);
}

void AppendShown(std::string& h, const String& text)
{
    HtmlEscapeAppend(h, text.GetS(), size_t(text.Length()), false);
}

void AppendNumber(std::string& h, long value)
{
    h += std::to_string(value);
}

void AppendTo(OutputBuffer* output, const std::string& h)
{
    // A missing buffer or an empty text is passed over silently.
    if (output && !h.empty())
        output->Append(h.data(), h.size());
}

void AppendLabel(std::string& h, const char* label)
{
    h += "<font face=\"Arial,Helvetica\" size=\"2\" color=\"#000080\"><b>";
    h += label;
    h += "</b></font>";
}

void AppendSmall(std::string& h, const char* text)
{
    h += "<font face=\"Arial,Helvetica\" size=\"1\" color=\"#000080\">";
    h += text;
    h += "</font>";
}

// The action is a placeholder until a SubmitLink script sets it. AppendFormEnd has to close what
// is opened here.
void AppendFormHead(std::string& h, const char* form)
{
    h += "<form method=\"POST\" action=\"definedlater\" name=\"";
    h += form;
    h += "\" accept-charset=\"windows-1252\"><center><table border=\"0\" width=\"460\" bgcolor=\"#D7EBFF\" "
         "cellspacing=\"0\">\r\n";
}

void AppendFormEnd(std::string& h)
{
    h += "</table></center></form>\r\n";
}

// Gives a script that sets the form's action to the url plus the suffix and then submits it. The
// url stands in single quotes inside a double-quoted href, so it must contain neither kind of
// quote.
std::string SubmitLink(const char* form, const std::string& url, const char* suffix)
{
    std::string link = "javascript:document.";
    link += form;
    link += ".action='";
    link += url;
    link += suffix;
    link += "';document.";
    link += form;
    link += ".submit();";
    return link;
}

namespace {

// The tab of the page being shown is a framed picture without a link. The others post the form, so
// what was typed on this page goes along when the user changes to another.
void AppendTab(std::string& h, const char* form, const std::string& pageUrl, const char* image, int width, int number,
               int ownPage)
{
    std::string img = "<img src=\"";
    img += image;
    img += "\" width=\"" + std::to_string(width) + "\" height=\"26\"";
    if (number == ownPage) {
        h += img + " style=\"border: 1px solid #FFFFFF\">";
        return;
    }
    // The suffix starts with an ampersand, so pageUrl must already have a query;
    // EditFormUrls::AppendPair leaves it in that form.
    std::string suffix = "&ObjectPage=" + std::to_string(number);
    h += "<a href=\"" + SubmitLink(form, pageUrl, suffix.c_str()) + "\">" + img + " border=\"0\"></a>";
}

}   // namespace

// The numbers 0 to 3 are the ObjectPage values the tabs send. The series tab comes last, so
// leaving it out does not renumber the others. The columns must match the table the bar stands in.
void AppendTabBar(std::string& h, const char* form, const std::string& pageUrl, const char* firstTab, int firstTabWidth,
                  int ownPage, bool withSeries, int columns)
{
    h += "<tr><td width=\"100%\" colspan=\"" + std::to_string(columns) +
         "\" bgcolor=\"#C0C0C0\" style=\"border-left: 1px solid #808080; border-right: 1px solid #808080; "
         "border-top: 1px solid #808080; border-bottom: 1px solid #000080\">";
    AppendTab(h, form, pageUrl, firstTab, firstTabWidth, 0, ownPage);
    AppendTab(h, form, pageUrl, "buttonkalender.gif", 74, 1, ownPage);
    AppendTab(h, form, pageUrl, "buttonalarm.gif", 79, 2, ownPage);
    if (withSeries)
        AppendTab(h, form, pageUrl, "buttonserie.gif", 79, 3, ownPage);
    h += "</td></tr>\r\n";
}

namespace {

void AppendBorder(std::string& h, const char* side, int height, bool bottom, const char* width)
{
    h += "<td width=\"";
    h += width;
    h += "\" style=\"border-";
    h += side;
    h += ": 1px solid #808080";
    if (bottom)
        h += "; border-bottom: 1px solid #808080";
    h += "\"><img src=\"pixtrans.gif\" width=\"1\" height=\"" + std::to_string(height) + "\"></td>";
}

}   // namespace

void AppendLeftBorder(std::string& h, int height, bool bottom, const char* width)
{
    AppendBorder(h, "left", height, bottom, width);
}

void AppendRightBorder(std::string& h, int height, bool bottom, const char* width)
{
    AppendBorder(h, "right", height, bottom, width);
}

// Two of the columns are the border cells, so a table of six leaves a colspan of 4.
void AppendSpacerRow(std::string& h, int columns, int height)
{
    h += "<tr>";
    AppendLeftBorder(h, height);
    h += "<td width=\"90%\" colspan=\"" + std::to_string(columns - 2) +
         "\"><img src=\"pixtrans.gif\" width=\"1\" height=\"" + std::to_string(height) + "\"></td>";
    AppendRightBorder(h, height);
    h += "</tr>\r\n";
}

// The row has six columns: a border, the label, a gap of two, the field and a border. A null or
// empty label gives a blank cell, and the field goes in unescaped.
void AppendEditRow(std::string& h, const char* label, const std::string& field, bool top, bool left)
{
    h += "<tr>";
    AppendLeftBorder(h);
    h += top ? "<td width=\"20%\" valign=\"top\">" : "<td width=\"20%\">";
    if (label && *label)
        AppendLabel(h, label);
    else
        h += "&nbsp;";
    h += "</td><td width=\"10%\" colspan=\"2\">&nbsp;</td>";
    h += left ? "<td width=\"60%\" align=\"left\">" : "<td width=\"60%\">";
    h += field;
    h += "</td>";
    AppendRightBorder(h);
    h += "</tr>\r\n";
}

void AppendButtonRows(std::string& h, const char* form, const std::string* deleteUrl, const std::string& saveUrl,
                      const std::string& cancelUrl, int columns)
{
    const int inner = columns - 2;
    // An odd column goes to the right side, so the spans add up to inner: 6 columns give 2 and 2,
    // 7 give 2 and 3.
    const int leftSpan = inner / 2;
    const int rightSpan = inner - leftSpan;
    h += "<tr>";
    AppendLeftBorder(h);
    h += "<td width=\"45%\" colspan=\"" + std::to_string(leftSpan) + "\" align=\"left\">";
    // A null deleteUrl leaves the button out. Deleting is a plain link and does not post the
    // fields, unlike OK.
    if (deleteUrl)
        h += "<a href=\"" + *deleteUrl +
             "\"><img src=\"buttonloeschen.gif\" width=\"54\" height=\"26\" border=\"0\"></a>";
    else
        h += "&nbsp;";
    h += "</td><td width=\"45%\" colspan=\"" + std::to_string(rightSpan) + "\" align=\"right\">";
    h += "<a href=\"" + SubmitLink(form, saveUrl) +
         "\"><img src=\"buttonok.gif\" width=\"36\" height=\"26\" border=\"0\"></a>"
         "<img src=\"pixtrans.gif\" width=\"3\" height=\"3\">"
         "<a href=\"" +
         cancelUrl + "\"><img src=\"buttonabbrechen.gif\" width=\"59\" height=\"26\" border=\"0\"></a>";
    h += "</td>";
    AppendRightBorder(h);
    h += "</tr>\r\n<tr>";
    AppendLeftBorder(h, 6, true);
    h += "<td width=\"90%\" colspan=\"" + std::to_string(inner) +
         "\" style=\"border-bottom: 1px solid #808080\"><img src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td>";
    AppendRightBorder(h, 6, true);
    h += "</tr>\r\n";
}

void AppendOption(std::string& h, long value, const char* text, bool selected)
{
    h += "<option value=\"" + std::to_string(value) + "\"";
    if (selected)
        h += " selected";
    h += ">";
    h += text;
    h += "</option>";
}

// A browser sends ON for a checked box and nothing for an unchecked one. The extra text needs its
// own leading blank.
void AppendCheckBox(std::string& h, const char* name, bool checked, const char* extra)
{
    h += "<input type=\"checkbox\" name=\"";
    h += name;
    h += "\" value=\"ON\"";
    if (checked)
        h += " checked";
    h += extra;
    h += ">";
}

// Returns id and name pairs. A null file set or a transaction that does not begin gives an empty
// list, which looks the same as having no logins.
std::vector<std::pair<int32_t, std::string>> ReadLogins(FileSet* fs)
{
    std::vector<std::pair<int32_t, std::string>> logins;
    if (!fs)
        return logins;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return logins;
    {
        // The inner block ends the select before the transaction is committed.
        KalSelect sel(fs, KalTable::Login, nullptr);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow row = sel.Row(i);
            if (row)
                logins.emplace_back(row.Long(KalLoginField::Id), row.Text(KalLoginField::Name));
        }
    }
    tx.Commit();
    return logins;
}

// Returns the name only if exactly one login has the id; none, several or a failed start give an
// empty text.
std::string LoginName(FileSet* fs, int32_t id)
{
    std::string name;
    if (!fs)
        return name;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return name;
    {
        TBed cond(KalLoginField::Id, TBed::Equal, long(id));
        KalSelect sel(fs, KalTable::Login, &cond);
        int found = 0;
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow row = sel.Row(i);
            // The id is compared again on the row itself, so just true matches count towards
            // found.
            if (!row || row.Long(KalLoginField::Id) != id)
                continue;
            ++found;
            name = row.Text(KalLoginField::Name);
        }
        if (found != 1)
            name.clear();
    }
    tx.Commit();
    return name;
}

// These methods pass the questions of HtmlObjectSymbols on to the object, its calendar list or its
// reminder, and keep no copy of the answers.
int ObjectFacts::HasAnyAsk(int state) const
{
    return m_o.GetIdList().HasAnyAsk(state);
}
int ObjectFacts::GetAsk(long calendarId) const
{
    return m_o.GetIdList().GetAsk(int32_t(calendarId));
}
int ObjectFacts::HasValidReminder() const
{
    return m_o.GetErinnerung().GetValid();
}
int ObjectFacts::IsWiederkehrend() const
{
    return m_o.IsWiederkehrend();
}
int ObjectFacts::HasNotiz() const
{
    return m_o.HasNotiz();
}
int ObjectFacts::GetPrivate() const
{
    return m_o.GetPrivate();
}

// Adds nothing for an unknown calendar or one with a server name, the same test by which
// LocalCalendars leaves calendars out.
void AppendConfirmRow(std::string& h, OmbraKalender& engine, const OmbraObject& object, int32_t editKal,
                      const char* selectName)
{
    OmbraBenutzer* cal = engine.GetBenutzer(editKal);
    if (!cal || cal->GetServerName().Length() != 0)
        return;
    const OmbraBenIdList& list = object.GetIdList();
    const int32_t state = list.GetAsk(editKal);
    const bool anyAsk = list.HasAnyAsk(-1) != 0;
    ObjectFacts facts(object);
    const std::string symbol = HtmlObjectSymbols(facts, editKal, SymbolAsk, 0, 0).GetS();

    std::string status;
    static const char* const stateTexts[] = {"Set from", "Accepted, set from", "Denied, set from"};
    std::string field;
    // States 1 to 3 pick their text at state - 1, so 2 reads "Accepted, set from" with the login
    // behind it. Other values show "None".
    if (state >= 1 && state <= 3) {
        status = " ";
        // The names are collected raw here, and the whole status is escaped once by AppendShown
        // further down.
        status.append(cal->GetText().GetS(), size_t(cal->GetText().Length()));
        status += ": ";
        status += stateTexts[state - 1];
        status += " ";
        status += LoginName(engine.GetFileSet(), list.GetAskLogin(editKal));
        field += "<table border=\"0\"><tr><td valign=\"middle\">" + symbol + "</td>";
    } else {
        if (anyAsk)
            status = " ";
        status.append(cal->GetText().GetS(), size_t(cal->GetText().Length()));
        status += ": None";
        field += "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr><td valign=\"middle\">";
        field += anyAsk ? symbol : std::string("<img src=\"pixtrans.gif\" width=\"1\" height=\"1\">");
        field += "</td>";
    }
    field += "<td valign=\"middle\"><font face=\"Arial,Helvetica\" size=\"2\" color=\"#000080\">";
    AppendShown(field, status.data(), status.size());
    field += "</font></td></tr></table>";

    field += "<select name=\"";
    field += selectName;
    field += "\" size=\"1\"";
    field += InputStyle;
    field += ">";
    // The blank entry is preselected, so an untouched form posts 0.
    AppendOption(field, 0, "", true);
    static const char* const changes[] = {"", "Set", "Accept", "Deny", "Delete"};
    for (int change = 1; change <= 4; ++change) {
        // With a state, the step that leads to the same state is left out: state 2 offers Set,
        // Deny and Delete. Without one, Set is the single choice.
        bool offered = (state >= 1 && state <= 3) ? change != state : change == 1;
        if (offered)
            AppendOption(field, change, changes[change], false);
    }
    field += "</select>";
    AppendEditRow(h, "Confirm:", field, true);
    h += "<tr>";
    AppendLeftBorder(h, 6);
    h += "<td width=\"90%\" colspan=\"4\">&nbsp;<img src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td>";
    AppendRightBorder(h, 6);
    h += "</tr>\r\n";
}

std::vector<std::pair<int32_t, String>> LocalCalendars(OmbraKalender& engine, int family)
{
    std::vector<std::pair<int32_t, String>> cals;
    const KalRechtBits bits = KalRechtBits::Of(family);
    // One of these rights is enough to list a calendar. For appointments the right to see them as
    // empty counts too.
    const int32_t any = bits.view | bits.change | bits.ask | bits.priv |
                        ((family == KalObjectTermin || family == KalObjectTerminW) ? KalRechtViewEmptyTermin : 0);
    for (OmbraBenutzer* cal = engine.GetBenutzer(); cal; cal = cal->GetNext()) {
        if (cal->GetServerName().Length() != 0)
            continue;
        // Family 0 and administrators skip the check of rights.
        if (family != 0 && !engine.IsAdmin() && !(engine.GetKalRecht(cal->GetId()) & any))
            continue;
        cals.emplace_back(cal->GetId(), cal->GetText());
    }
    return cals;
}

}   // namespace webforms

// Splits a text like #a#b at its marks into at most count parts. Two marks in a row give an empty
// part, and a text that does not begin with a mark gives none, so callers must handle a short
// result.
std::vector<std::string> ReadTagParameters(const char* parameter, size_t count)
{
    std::vector<std::string> params;
    const char* p = parameter ? parameter : "";
    while (*p == '#' && params.size() < count) {
        ++p;
        const char* end = std::strchr(p, '#');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        // A part is cut to 200 bytes, but the pointer moves on by its full length and so still
        // lands on the next mark.
        params.emplace_back(p, length < 200 ? length : 200);
        p += length;
    }
    return params;
}

namespace {

// Readies a url for one more parameter: x becomes x? and x?a=1 becomes x?a=1&.
void Separate(std::string& url)
{
    url += url.find('?') != std::string::npos ? '&' : '?';
}

}   // namespace

// The order in the tag is page, save, cancel, delete. Cancel is used as it stands, so it gets no
// separator; urls the tag does not give stay empty.
EditFormUrls EditFormUrls::Read(const char* parameter)
{
    std::vector<std::string> params = ReadTagParameters(parameter, 4);
    EditFormUrls urls;
    std::string* slots[] = {&urls.page, &urls.save, &urls.cancel, &urls.del};
    for (size_t i = 0; i < params.size(); ++i) {
        *slots[i] = params[i];
        if (i != 2)
            Separate(*slots[i]);
    }
    return urls;
}

// Relies on the separator that Read has added. Prefix Termin with 3 and 12 appends
// TerminKalId=3&TerminId=12 to the page and save urls.
void EditFormUrls::AppendPair(const char* prefix, int32_t kal, int32_t id)
{
    std::string pair = std::string(prefix) + "KalId=" + std::to_string(kal) + "&" + prefix + "Id=" + std::to_string(id);
    page += pair;
    save += pair;
}

void EditFormUrls::AppendDeleteId(const char* prefix, int32_t id)
{
    del += std::string(prefix) + "Id=" + std::to_string(id);
}
