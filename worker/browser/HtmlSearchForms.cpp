// The search pages: the search form ("SearchEdit"), the free-time form ("SearchFree") and
// the list of hits of either search.
#include "WebFormParts.h"
#include "WebForms.h"

#include "KalObjectType.h"
#include "OmbraAufgabe.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignis.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"
#include "WebSessionState.h"

#include <cstdio>

using namespace webforms;

namespace {

// The search forms share the frame of the view options form: a table of five columns (5, 40,
// 10 in two cells, 40 and 5 per cent) framed by solid grey borders.
const char LeftCell[] = "<td width=\"5%\" style=\"border-left-style: solid; border-left-color: #808080\">"
                        "<img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td>";
// Ends a row that LeftCell began. The two border cells leave 90 per cent for the four table
// columns between them, which is why a cell that fills the row has a colspan of 4.
const char RightCell[] = "<td width=\"5%\" style=\"border-right-style: solid; border-right-color: #808080\">"
                         "<img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td>";

// A field row and the thin spacer row after it.
void SearchRow(std::string& h, const char* label, const std::string& field, bool top = false)
{
    h += "<tr>";
    h += LeftCell;
    // A tall field, such as the five-line calendar list, passes top so that its label stands
    // beside the first line; table cells otherwise centre their content vertically.
    h += top ? "<td width=\"40%\" valign=\"top\">" : "<td width=\"40%\">";
    AppendLabel(h, label);
    h += "</td><td width=\"10%\" colspan=\"2\">&nbsp;</td><td width=\"40%\">";
    // The field is finished markup and goes in as it is, so a caller has to escape the data inside
    // it first.
    h += field;
    h += "</td>";
    h += RightCell;
    h += "</tr>\r\n<tr>";
    h += LeftCell;
    h += "<td width=\"90%\" colspan=\"4\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td>";
    h += RightCell;
    h += "</tr>\r\n";
}

// Opens the form, the centring and the table and writes the row with the top border;
// SearchClosingRows has to follow to close all three. The action is a placeholder that the OK
// link's script replaces before it submits. The form name must match the one used in the page's
// scripts and in SubmitLink, as they reach the fields through it.
void SearchFormHead(std::string& h, const char* form)
{
    h += "<form method=\"POST\" action=\"definedlater\" name=\"";
    h += form;
    h += "\" accept-charset=\"windows-1252\"><center><table border=\"0\" width=\"460\" bgcolor=\"#D7EBFF\" "
         "cellspacing=\"0\"><tr><td width=\"5%\" "
         "style=\"border-left-style: solid; border-left-color: #808080; border-top-style: solid; border-top-color: "
         "#808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td><td width=\"40%\" "
         "style=\"border-top-style: solid; border-top-color: #808080\">&nbsp;</td><td width=\"10%\" colspan=\"2\" "
         "style=\"border-top-style: solid; border-top-color: #808080\">&nbsp;</td><td width=\"40%\" "
         "style=\"border-top-style: solid; border-top-color: #808080\">&nbsp;</td><td width=\"5%\" "
         "style=\"border-right-style: solid; border-right-color: #808080; border-top-style: solid; border-top-color: "
         "#808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td></tr>\r\n";
}

// The closing rows of both search forms: the blank row, the button row (OK to the action url,
// cancel to the cancel url), the bottom border row, and the end of the table and the form.
void SearchClosingRows(std::string& h, const char* form, const std::string& actionUrl, const std::string& cancelUrl)
{
    h +=
        "<tr><td width=\"5%\" style=\"border-left-style: solid; border-left-color: #808080\"><img border=\"0\" "
        "src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td><td width=\"90%\" colspan=\"4\">&nbsp</td><td width=\"5%\" "
        "style=\"border-right-style: solid; border-right-color: #808080\"><img border=\"0\" src=\"pixtrans.gif\" "
        "width=\"1\" height=\"6\"></td></tr>\r\n<tr>";
    h += LeftCell;
    // OK is a script link that sets the form's action and posts it, while cancel is a plain link
    // that leaves without sending the fields.
    h += "<td width=\"45%\" colspan=\"2\" align=\"left\">&nbsp;</td><td width=\"45%\" colspan=\"2\" align=\"right\"><a "
         "href=\"" +
         SubmitLink(form, actionUrl) +
         "\"><img border=\"0\" src=\"buttonok.gif\" width=\"36\" height=\"26\"></a><img border=\"0\" "
         "src=\"pixtrans.gif\" "
         "width=\"3\" height=\"3\"><a href=\"" +
         cancelUrl + "\"><img border=\"0\" src=\"buttonabbrechen.gif\" width=\"59\" height=\"26\"></a></td>";
    h += RightCell;
    h +=
        "</tr>\r\n<tr><td width=\"5%\" style=\"border-left-style: solid; border-left-color: #808080; "
        "border-bottom-style: solid; border-bottom-color: #808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" "
        "height=\"6\"></td><td width=\"90%\" style=\"border-bottom-style: solid; border-bottom-color: #808080\" "
        "colspan=\"4\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td><td width=\"5%\" "
        "style=\"border-right-style: solid; border-right-color: #808080; border-bottom-style: solid; "
        "border-bottom-color: #808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td></tr>"
        "</table></center></form>\r\n";
}

// Builds a one-line text field. The value passes through AppendField because it stands inside a
// quoted attribute; the name is put in unchanged and so has to be plain text. The length is given
// separately, so the value needs no terminating zero.
std::string TextInput(const char* name, int size, const char* value, size_t length)
{
    std::string f =
        std::string("<input type=\"text\" name=\"") + name + "\" size=\"" + std::to_string(size) + "\" value=\"";
    AppendField(f, value, length);
    f += "\"";
    f += InputStyle;
    f += ">";
    return f;
}

std::string TextInput(const char* name, int size, const String& value)
{
    return TextInput(name, size, value.GetS(), size_t(value.Length()));
}

// Opens the select and leaves it open: the caller adds the options and the end tag. The extra text
// lands inside the start tag right after the style, so it has to bring its own leading blank, as
// the OnChange text of the note criterion does.
std::string SelectHead(const char* name, const char* extra = "")
{
    return std::string("<select name=\"") + name + "\" size=\"1\"" + InputStyle + extra + ">";
}

// Returns the small text as a string so that it can be joined to a field with +. The text is not
// escaped, which is what lets the free-time form pass a non-breaking space entity.
std::string Small(const char* text)
{
    std::string f;
    AppendSmall(f, text);
    return f;
}

// The any/No/Yes select of a -1/0/1 criterion.
std::string Criterion(const char* name, int32_t value, const char* extra = "")
{
    // The option number is the criterion plus one: -1 gives 0 (blank), 0 gives 1 (No) and 1 gives
    // 2 (Yes). The script UpdateNotiz compares with "2" and depends on this numbering. A value
    // outside the three marks no option.
    std::string f = SelectHead(name, extra);
    AppendOption(f, 0, "", value == -1);
    AppendOption(f, 1, "No", value == 0);
    AppendOption(f, 2, "Yes", value == 1);
    f += "</select>";
    return f;
}

// The calendar select's options: every local calendar, marked when the search holds it.
std::string CalendarOptions(OmbraKalender* engine, const OmbraBenIdList& kals)
{
    std::string f;
    // Without an engine the list stays empty, but the caller's select around it is still complete.
    if (!engine)
        return f;
    for (const auto& cal : LocalCalendars(*engine)) {
        // AppendOption writes its text unescaped, so the calendar name is escaped into a string of
        // its own first.
        std::string name;
        AppendShown(name, cal.second);
        AppendOption(f, cal.first, name.c_str(), kals.IsIdIn(cal.first) != 0);
    }
    return f;
}

// Wraps the body in a script element and an HTML comment, which hides it from browsers that know
// no scripts. The two slashes before the end mark make the script engine skip that line.
std::string Script(const std::string& body)
{
    return "<script type=\"text/javascript\">\r\n<!--\r\n" + body + "//-->\r\n</script>\r\n";
}

// A time value of zero or less gives an empty text, so an unset time shows as a blank field and
// not as a clock time.
std::string TimeText(const XTime& t)
{
    return t.GetValue() > 0 ? std::string(HtmlTime(t).GetS()) : std::string();
}

}   // namespace

// Fills the form from the session's stored search, which it does not change, so a search that was
// entered before comes back with its criteria. The tag parameter names the cancel url first and
// the action url second.
int HtmlSearchForm(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    std::vector<std::string> params = ReadTagParameters(parameter, 2);
    // Missing parameters become empty strings, which makes the two index accesses below valid
    // whatever the tag holds.
    params.resize(2);
    const std::string& cancelUrl = params[0];
    const std::string& actionUrl = params[1];
    const KalSearch& s = page.state.Search;

    // The note text can be typed in while the note criterion is "Yes" (option 2) and is grey
    // otherwise. It is made read-only and not disabled, because a browser still posts a read-only
    // field but leaves out a disabled one.
    std::string h = Script("function UpdateNotiz() {\r\nif (document.SearchEdit.SearchNotiz.value == \"2\") {"
                           "document.SearchEdit.SearchNotizText.readOnly = 0;"
                           "document.SearchEdit.SearchNotizText.style.backgroundColor = \"white\";} else {"
                           "document.SearchEdit.SearchNotizText.readOnly = 1;"
                           "document.SearchEdit.SearchNotizText.style.backgroundColor = \"#C0C0C0\";}\r\n}\r\n");
    SearchFormHead(h, "SearchEdit");

    std::string what = SelectHead("SearchWhat");
    // The position in the array is the value of What, so the order must agree with the cases in
    // HitCells. A stored free-time search (What 10) matches none of the four and marks no option.
    static const char* const kinds[] = {"Appointments", "Events", "Tasks", "Overlapping appointments"};
    for (int i = 0; i < 4; ++i)
        AppendOption(what, i, kinds[i], s.What == i);
    what += "</select>";
    SearchRow(h, "Search for:", what);
    SearchRow(h, "Begin on the:",
              TextInput("SearchFrom", 12, s.From.IsValid() ? HtmlDate(s.From) : String("")) + Small(" (M/D/YYYY)"));
    SearchRow(h, "Text:", TextInput("SearchText", 30, s.Text));

    // The option of the type: tasks number their types without "Bold".
    int typOption = -1;
    // The select has seven fixed entries for all kinds of search, so the stored type has to be
    // shifted to its entry. An appointment of type 2 gives option 3, "Information"; a task of type
    // 2 gives option 4, "Question", because the "Bold" entry is skipped. Type -1 is the blank
    // entry, and a type outside the ranges leaves typOption at -1, so nothing is marked.
    if (s.Typ == -1)
        typOption = 0;
    else if (s.What != 2 && s.Typ >= 0 && s.Typ <= 5)
        typOption = s.Typ + 1;
    else if (s.What == 2 && s.Typ == 0)
        typOption = 1;
    else if (s.What == 2 && s.Typ >= 1 && s.Typ <= 4)
        typOption = s.Typ + 2;
    std::string typ = SelectHead("SearchTyp");
    static const char* const types[] = {"", "Normal", "Bold", "Information", "Question", "Exclamation", "Stop"};
    for (int i = 0; i < 7; ++i)
        AppendOption(typ, i, types[i], i == typOption);
    typ += "</select>";
    SearchRow(h, "Type:", typ);
    SearchRow(h, "Completed:", Criterion("SearchErledigt", s.Erledigt));
    SearchRow(h, "Private:", Criterion("SearchPrivat", s.Privat));
    SearchRow(h, "Note:",
              Criterion("SearchNotiz", s.Notiz, " OnChange=\"UpdateNotiz();\"") + " " +
                  TextInput("SearchNotizText", 20, s.NotizText));
    // A multiple select posts one SearchCals value per marked calendar, so the receiver has to
    // expect the name several times or not at all.
    SearchRow(h, "Calendars:",
              "<select name=\"SearchCals\" size=\"5\" multiple" + std::string(InputStyle) + ">" +
                  CalendarOptions(page.engine, s.Kals) + "</select><br>" + Small("(Ctrl selects multiple)"),
              true);
    std::string ask;
    AppendCheckBox(ask, "SearchAskOpen", s.AskOpen != 0);
    ask += Small(" Open") + "<br>";
    AppendCheckBox(ask, "SearchAskAccepted", s.AskAccepted != 0);
    ask += Small(" Accepted") + "<br>";
    AppendCheckBox(ask, "SearchAskDenied", s.AskDenied != 0);
    ask += Small(" Denied");
    SearchRow(h, "Confirm:", ask, true);
    std::string login = SelectHead("SearchAskLogin");
    AppendOption(login, 0, "", s.AskLogin == 0);
    // The logins are read from the database each time the form is built; without an engine
    // ReadLogins gets a null file set and returns an empty list.
    for (const auto& l : ReadLogins(page.engine ? page.engine->GetFileSet() : nullptr)) {
        std::string name;
        AppendShown(name, l.second.data(), l.second.size());
        // AskLogin 0 means no login is chosen and marks the blank option above. The extra test
        // keeps a login with the id 0 from being marked as well.
        AppendOption(login, l.first, name.c_str(), s.AskLogin != 0 && l.first == s.AskLogin);
    }
    login += "</select>";
    SearchRow(h, " Confirm Login:", login, true);
    SearchClosingRows(h, "SearchEdit", actionUrl, cancelUrl);
    // Runs once behind the finished form, since the function reaches the fields by name and they
    // must exist by then. It brings the note field in line with the stored criterion before the
    // user changes anything.
    h += Script("UpdateNotiz();\r\n");
    AppendTo(output, h);
    return 1;
}

// Works like HtmlSearchForm and shows the same stored search: the start date and the calendars are
// shared by both forms, while the duration, the flags and the time range belong to the free-time
// search.
int HtmlSearchFreeForm(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    std::vector<std::string> params = ReadTagParameters(parameter, 2);
    params.resize(2);
    const std::string& cancelUrl = params[0];
    const std::string& actionUrl = params[1];
    const KalSearch& s = page.state.Search;

    std::string days;
    // The order carries meaning: the index of a day picks its bit in FreeFlags, and its name is
    // part of the field name that both the script and the check boxes use.
    static const char* const dayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    std::string enable, disable;
    for (const char* d : dayNames) {
        enable += std::string("document.SearchFree.SearchFree") + d + ".disabled = 0;";
        disable += std::string("document.SearchFree.SearchFree") + d + ".disabled = 1;";
    }
    // The two time fields become read-only and are still posted when "Between" is off. The day
    // boxes are disabled instead, so the browser sends none of them while "Only on" is unchecked.
    std::string h = Script("function UpdateBetween() {\r\nif (document.SearchFree.SearchFreeBetween.checked) {"
                           "document.SearchFree.SearchFreeBetweenStart.readOnly = 0;"
                           "document.SearchFree.SearchFreeBetweenStart.style.backgroundColor = \"white\";"
                           "document.SearchFree.SearchFreeBetweenEnd.readOnly = 0;"
                           "document.SearchFree.SearchFreeBetweenEnd.style.backgroundColor = \"white\";} else {"
                           "document.SearchFree.SearchFreeBetweenStart.readOnly = 1;"
                           "document.SearchFree.SearchFreeBetweenStart.style.backgroundColor = \"#C0C0C0\";"
                           "document.SearchFree.SearchFreeBetweenEnd.readOnly = 1;"
                           "document.SearchFree.SearchFreeBetweenEnd.style.backgroundColor = \"#C0C0C0\";}\r\n}\r\n"
                           "function UpdateWeekdays() {\r\nif (document.SearchFree.SearchFreeWeekdays.checked) {" +
                           enable + "} else {" + disable + "}\r\n}\r\n");
    SearchFormHead(h, "SearchFree");
    SearchRow(h, "Begin on the:",
              TextInput("SearchFreeFrom", 12, s.From.IsValid() ? HtmlDate(s.From) : String("")) + Small(" (M/D/YYYY)"));
    const std::string duration = std::to_string(s.FreeDuration);
    SearchRow(h, "Duration:", TextInput("SearchFreeDuration", 5, duration.data(), duration.size()));
    SearchRow(h, "Calendars:",
              "<select name=\"SearchFreeCals\" size=\"5\" multiple" + std::string(InputStyle) + ">" +
                  CalendarOptions(page.engine, s.Kals) + "</select><br>" + Small("(Ctrl selects multiple)"),
              true);

    // Bits 1 and 2 are the morning and the afternoon, 4 to 256 the days from Monday to Sunday, and
    // 512 says that the choice of days applies.
    const int32_t f = s.FreeFlags;
    std::string g = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">";
    auto row = [&](const std::string& first, const std::string& second) {
        g += "<tr><td>" + first + "</td><td>" + second + "</td></tr>";
    };
    auto box = [](const char* name, bool checked, const char* extra = "") {
        std::string b;
        AppendCheckBox(b, name, checked, extra);
        return b;
    };
    const std::string blank = Small("&nbsp;");
    row(box("SearchFreeForenoon", (f & 1) != 0), Small("only in the morning"));
    row(box("SearchFreeAfternoon", (f & 2) != 0), Small(" only in the afternoon"));
    // The range has no flag of its own: a start time above zero is what checks the box.
    const bool between = s.FreeBetweenStart.GetValue() > 0;
    row(box("SearchFreeBetween", between, " onclick=\"UpdateBetween();\""), Small(" Between"));
    const std::string from = TimeText(s.FreeBetweenStart);
    const std::string to = TimeText(s.FreeBetweenEnd);
    row(blank, TextInput("SearchFreeBetweenStart", 5, from.data(), from.size()) + Small(" and ") +
                   TextInput("SearchFreeBetweenEnd", 5, to.data(), to.size()));
    row(blank, Small("(HH:MM (PM))-(HH:MM (PM))"));
    row(box("SearchFreeWeekdays", (f & 512) != 0, " onclick=\"UpdateWeekdays();\""), Small("Only on:"));
    // Monday is 4 << 0 = 4, Wednesday 4 << 2 = 16 and Sunday 4 << 6 = 256. Flags of 532 (512 + 16
    // + 4) therefore check "Only on", Monday and Wednesday. Day boxes can stay checked without bit
    // 512; they are then shown disabled.
    for (int d = 0; d < 7; ++d)
        row(blank, box((std::string("SearchFree") + dayNames[d]).c_str(), (f & (4 << d)) != 0) + Small(dayNames[d]));
    g += "</table>";
    SearchRow(h, "Guidelines:", g, true);
    SearchClosingRows(h, "SearchFree", actionUrl, cancelUrl);
    // Both functions run once after the form so that the fields start in the state that their
    // check boxes ask for.
    h += Script("UpdateBetween();\r\nUpdateWeekdays();\r\n");
    AppendTo(output, h);
    return 1;
}

namespace {

// Opens the font element only; whoever uses it has to add the end tag.
const char CellFont[] = "<font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\">";

// The form in which dates travel inside urls: day, month and year with leading zeros, so day 5 of
// month 3 starts with 05.03. The visible text uses HtmlDate instead, and the two must not be
// exchanged.
std::string LinkDate(XDatum d)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.GetDay(), d.GetMonth(), d.GetYear());
    return buf;
}

// The url carries the word Date directly before the date as part of the value. The jump target is
// put in unchanged, so it has to be fit for a url already.
std::string DateLink(XDatum d, const std::string& jumpTo)
{
    return "<a href=\"ChangeDate.add?ChangeDate=Date" + LinkDate(d) + "&JumpTo=" + jumpTo + "\">" + HtmlDate(d).GetS() +
           "</a>";
}

// Begins with a blank because it is put right behind the date link.
std::string Times(const XTime& von, const XTime& bis)
{
    return std::string(" ") + HtmlTime(von).GetS() + "-" + HtmlTime(bis).GetS();
}

// Minutes since midnight, the unit of the link that creates an appointment: 13:30 gives 810.
int Minutes(const XTime& t)
{
    return t.GetHour() * 60 + t.GetMinute();
}

// Joins the names of the object's calendars with commas. An id of 0 ends the list, so the ids 3,
// 0, 7 give the name of 3 alone. Calendars that are unknown or have no name are left out without a
// stray comma. With firstOnly the loop ends after the first id even when that one gave no name.
std::string CalendarNames(OmbraKalender& k, const OmbraBenIdList& list, bool firstOnly)
{
    std::string names;
    for (int i = 0; i < list.GetCount(); ++i) {
        const int32_t id = list[i];
        if (id == 0)
            break;
        OmbraBenutzer* cal = k.GetBenutzer(id);
        if (cal && cal->GetText().Length() > 0) {
            if (!names.empty())
                names += ",";
            AppendShown(names, cal->GetText());
        }
        if (firstOnly)
            break;
    }
    return names;
}

// A recurring object is listed under the date set in its recurrence, not under its own date. The
// single date also serves when the object has no recurrence data.
XDatum Occurrence(const OmbraObject& o, XDatum single)
{
    const OmbraWiederkehrend* w = o.GetWiederkehrend();
    return o.IsWiederkehrend() && w ? w->GetSetDatumW() : single;
}

// One hit row's three cells, by the kind of search; empty for a kind without rows.
bool HitCells(OmbraKalender& k, const WebSessionState& state, const OmbraObject& o,
              const std::vector<std::string>& jump, std::string cells[3])
{
    const KalSearch& s = state.Search;
    const OmbraBenIdList& list = o.GetIdList();
    // The edit link opens the object in the current calendar if it belongs there, otherwise in the
    // first calendar of its list, and with 0 when the list is empty.
    const int32_t kal = list.IsIdIn(state.ActCal) ? state.ActCal : (list.GetCount() > 0 ? list[0] : 0);
    ObjectFacts facts(o);
    // Builds the text cell: the symbols first, then the link in its own font. The text is escaped
    // here, while the href is used as it was put together.
    auto textLink = [&](const std::string& href, const String& text, int mask, int type) {
        std::string c = HtmlObjectSymbols(facts, state.ActCal, mask, type, 0).GetS();
        c += CellFont;
        c += " <a href=\"" + href + "\">";
        AppendShown(c, text);
        c += "</a></font>";
        return c;
    };
    switch (s.What) {
    case 0:
    // Overlapping appointments are ordinary appointments as far as the row is concerned.
    case 3: {
        // A hit of another class than the search kind expects returns before a cell is filled, and
        // the caller then writes no row for it.
        const auto* t = dynamic_cast<const OmbraTermin*>(&o);
        if (!t)
            return false;
        const XDatum d = Occurrence(o, t->GetDatum());
        cells[0] = DateLink(d, jump[0]) + Times(t->GetVon(), t->GetBis());
        cells[1] = CalendarNames(k, list, false);
        cells[2] = textLink("EditTermin.add?TerminId=" + std::to_string(o.GetId()) + "&KalId=" + std::to_string(kal) +
                                "&TerminDate=" + LinkDate(d) + "&JumpTo=" + jump[1],
                            t->GetText(), state.TerminBitm, t->GetTyp());
        return true;
    }
    case 1: {
        const auto* e = dynamic_cast<const OmbraEreignis*>(&o);
        if (!e)
            return false;
        // An event is placed at its first day unless it recurs.
        const XDatum d = Occurrence(o, e->GetVon());
        cells[0] = DateLink(d, jump[0]);
        cells[1] = CalendarNames(k, list, false);
        cells[2] = textLink("EditEreignis.add?EreignisId=" + std::to_string(o.GetId()) +
                                "&KalId=" + std::to_string(kal) + "&EreignisDate=" + LinkDate(d) + "&JumpTo=" + jump[2],
                            e->GetText(), state.EventBitm, e->GetTyp());
        return true;
    }
    case 2: {
        const auto* a = dynamic_cast<const OmbraAufgabe*>(&o);
        if (!a)
            return false;
        // The date of a task is looked for in a fixed order: the occurrence, then the start, then
        // the end. A task with none of them is listed as undated.
        XDatum d;
        bool dated = true;
        if (o.IsWiederkehrend())
            d = Occurrence(o, XDatum());
        else if (a->GetVon().IsValid())
            d = a->GetVon();
        else if (a->GetBis().IsValid())
            d = a->GetBis();
        else
            dated = false;
        if (dated)
            cells[0] = DateLink(d, jump[0]);
        else {
            cells[0] = "<ohne>";
            // The edit link needs some date, so an undated task gets a fixed one there; it does
            // not appear in the row's first cell.
            d = XDatum(1, 1, 2000);
        }
        cells[1] = CalendarNames(k, list, false);
        // Tasks have no "Bold", so types from 1 up move one place to meet the numbering of
        // appointments: 1 becomes 2 and 4 becomes 5. Zero and negative types give 0.
        const int type = a->GetTyp() >= 1 ? a->GetTyp() + 1 : 0;
        cells[2] = textLink("EditAufgabe.add?AufgabeId=" + std::to_string(o.GetId()) + "&KalId=" + std::to_string(kal) +
                                "&AufgabeDate=" + LinkDate(d) + "&JumpTo=" + jump[3],
                            a->GetText(), state.TaskBitm, type);
        return true;
    }
    // A free-time hit is an appointment object that describes the gap. Its link creates a new
    // appointment with these times instead of editing one, and it names the first calendar in the
    // list, the same one the second cell shows.
    case 10: {
        const auto* t = dynamic_cast<const OmbraTermin*>(&o);
        if (!t)
            return false;
        const int32_t freeKal = list.GetCount() > 0 ? list[0] : 0;
        cells[0] = DateLink(t->GetDatum(), jump[0]) + Times(t->GetVon(), t->GetBis());
        cells[1] = CalendarNames(k, list, true);
        // A gap from 9:30 to 10:15 gives a TimeValue of 570 and an EndValue of 615.
        cells[2] = std::string(CellFont) + " <a href=\"CreateNewTermin.Add?Date=" + LinkDate(t->GetDatum()) +
                   "&TimeValue=" + std::to_string(Minutes(t->GetVon())) +
                   "&EndValue=" + std::to_string(Minutes(t->GetBis())) + "&KalId=" + std::to_string(freeKal) +
                   "&JumpTo=" + jump[1] + "\">Click hier to create a new appointment.</a></font>";
        return true;
    }
    default: return false;
    }
}

}   // namespace

// Runs the stored search and writes its hits as a table. The four tag parameters are jump targets:
// the first for the date links, then one each for appointments, events and tasks; free-time links
// use the appointment target. The search in the session state moves on while hits are read.
int HtmlSearchResult(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    std::vector<std::string> jump = ReadTagParameters(parameter, 4);
    jump.resize(4);
    WebSessionState& state = page.state;
    KalSearch& s = state.Search;

    std::string h = "<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">\r\n<tr>";
    static const char* const headings[][2] = {{"20%", "When"}, {"20%", "Calendar"}, {"60%", "Text"}};
    for (const auto& head : headings) {
        h += std::string("<td bgcolor=\"#C0C0C0\" width=\"") + head[0] +
             "\"><font face=\"Arial,Helvetica\" size=\"2\" color=\"#000080\"><b>" + head[1] + "</b></font></td>";
    }
    h += "</tr>\r\n";

    // Every showing starts again from the saved start, so a reload lists the same hits.
    s.From = state.SearchStartDate;
    s.FromTime = state.SearchStartTime;
    s.FromPos = state.SearchStartPos;
    // The progress counters and the pending data of an earlier run are cleared together with the
    // position, so that nothing of that run mixes into this one.
    s.Progress = 0;
    s.ProgressMax = 0;
    s.ClearPending();

    const bool free = s.What == 10;
    const int maxRows = free ? SearchResultFreeRows : SearchResultMaxRows;
    int hits = 0;
    int rows = 0;
    bool cut = false;
    if (page.engine) {
        OmbraKalender& k = *page.engine;
        // Each call gives the next hit, and a null pointer ends the search. The hit is owned by
        // the loop and freed after its pass, so the row has to be copied into the page text before
        // that.
        while (std::unique_ptr<OmbraObject> hit = k.WeiterSuchen(s)) {
            // What the login may not see is not listed, whatever the search found.
            if (!free && !k.CanSeeObject(hit.get()))
                continue;
            // One hit more than a page lists: the list is cut (a free-time page stops at its
            // last row, so that the position reached is the one behind it).
            if (hits == maxRows) {
                cut = true;
                break;
            }
            // Counts the hit before its cells are built. A hit that yields no row therefore still
            // uses up a place on the page and still suppresses the message that nothing was found.
            ++hits;
            std::string cells[3];
            if (HitCells(k, state, *hit, jump, cells)) {
                // The stripes follow the rows written and not the hits, so the colours keep
                // alternating when a hit is left out.
                const char* colour = rows % 2 == 0 ? "#FFFFFF" : "#D7EBFF";
                h += "<tr>";
                for (int c = 0; c < 3; ++c) {
                    h += std::string("<td bgcolor=\"") + colour + "\">";
                    // The first two cells are plain content and get their font here; the third
                    // brings its own, as its symbols stand before the font.
                    if (c < 2)
                        h += CellFont + cells[c] + "</font>";
                    else
                        h += cells[c];
                    h += "</td>";
                }
                h += "</tr>\r\n";
                ++rows;
            }
            // Leaves before the next hit is asked for, because asking would move the search
            // position past a gap that was not shown.
            if (free && hits == maxRows)
                break;
        }
    }
    const char* message = nullptr;
    // A free-time page that is full gets no message, since cut is set just for the other searches.
    // Without an engine hits is 0 and the message for an empty result appears.
    if (hits == 0)
        message = free ? "No free time has been found in a date-range of 30 days. Click on ... to continue searching."
                       : "No entries have been found!";
    else if (cut)
        message = "More entries have been found than one page lists. Narrow the search to see the others.";
    if (message)
        h += std::string("<tr><td colspan=\"3\"><font face=\"Arial,Helvetica\" size=\"2\" color=\"#000080\">") +
             message + "</font></td></tr>\r\n";
    h += "</table>";
    AppendTo(output, h);
    return 1;
}
