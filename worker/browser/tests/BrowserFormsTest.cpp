// The edit forms, their sub-forms and the search pages, generated against a seeded calendar
// data folder: the fields, values and urls the actions read back, what a login may not see,
// and the exact result list.
#include "KalTestSupport.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraLogin.h"
#include "OmbraTerminW.h"
#include "WebForms.h"
#include "WebSessionState.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Each test puts an object or search criteria into the shared state, lets Run call one page
// generator and examines the HTML it returns. The engine works on the seeded data as the
// administrator unless a test sets another login. The state outlives a single Run, so a later Run
// in the same test sees the same object, page number and criteria, and a test that changes one of
// them compares two pages that differ only in that.
class BrowserFormsTest : public KalFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the data folder, the administrator's id and the first
        // calendar used below are not set by this class.
        KalFixture::SetUp();
        engine = Engine();
        admin = std::make_unique<OmbraLogin>(fs, adminId);
        // The engine receives a plain pointer, while the unique_ptr in this fixture keeps the
        // login alive for the whole test.
        engine->SetAktLogin(admin.get());
        state.ActCal = firstKal;
        state.EditKal = firstKal;
    }

    // Calls a generator with a new page context and an empty buffer, so no output carries over
    // between calls. The return value is checked with EXPECT, so a generator that fails still
    // hands its text to the test, and the following checks show what it wrote.
    std::string Run(int (*generator)(WebPageContext&, const char*, OutputBuffer*), const char* parameter = "")
    {
        WebPageContext page{engine.get(), state, nullptr, nullptr};
        OutputBuffer out;
        EXPECT_EQ(generator(page, parameter, &out), 1);
        // A string must not be built from a null pointer, so a buffer without data gives "". The
        // length is passed on, so a zero byte in the output would not cut the text short.
        return std::string(out.Data() ? out.Data() : "", out.Length());
    }

    // Puts the object into the state the way the forms expect it. Page 0 is the main form, 1 the
    // calendars, 2 the reminder and 3 the recurrence.
    void Edit(std::unique_ptr<OmbraObject> object, int page = 0)
    {
        // The kind has to be read before the move on the next line, which leaves the parameter
        // null.
        state.EditType = object->GetKalObjectType();
        state.EditObject = std::move(object);
        state.ObjectPage = page;
    }

    // Members are destroyed in reverse order: first the state with its edited object, then the
    // login, then the engine. Keep the engine first so that it outlives what was created from it.
    std::unique_ptr<OmbraKalender> engine;
    std::unique_ptr<OmbraLogin> admin;
    WebSessionState state;
};

// What a row shows in front of its text for the information type: the icon and a spacer three
// pixels wide. It is the same for appointments of type 2 and tasks of type 1.
const std::string InfoSymbol = "<img border=\"0\" src=\"info.gif\" align=\"absmiddle\" width=\"16\" height=\"16\">"
                               "<img border=\"0\" src=\"pixtrans.gif\" height=\"1\" width=\"3\">";

bool Has(const std::string& html, const std::string& part)
{
    return html.find(part) != std::string::npos;
}

// The text between the opening of the element named `name` and its end, as the browser posts
// it back: character references decoded to the system's 8-bit text.
std::string Posted(const std::string& html, const std::string& name)
{
    std::string raw;
    // The closing quote belongs to the search text, so "AlarmEMail1" does not find a field named
    // "AlarmEMail10". The first element with the name counts.
    size_t at = html.find("name=\"" + name + "\"");
    if (at == std::string::npos)
        return "<missing>";
    // Going back to the start of the tag tells the two kinds of field apart: a textarea holds its
    // value between its tags, an input in its value attribute.
    size_t tagStart = html.rfind('<', at);
    if (html.compare(tagStart, 9, "<textarea") == 0) {
        size_t from = html.find('>', at) + 1;
        if (html[from] == '\n')
            ++from;   // the browser drops the line feed after the opening tag
        raw = html.substr(from, html.find("</textarea>", from) - from);
    } else {
        // The value attribute is looked for behind the name, so the generators have to write name
        // before value. The 7 added below is the length of value=" with its quote.
        size_t v = html.find("value=\"", at);
        // The next quote ends the value, because a quote inside it has to be written as a
        // character reference.
        size_t end = html.find('"', v + 7);
        raw = html.substr(v + 7, end - v - 7);
    }
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            text += raw[i];
            continue;
        }
        // Every ampersand in the raw value has to begin a reference that ends with a semicolon.
        // For "&lt;b" the reference is "lt", and the loop goes on behind the semicolon with "b".
        size_t semi = raw.find(';', i);
        std::string ref = raw.substr(i + 1, semi - i - 1);
        i = semi;
        if (ref == "amp")
            text += '&';
        else if (ref == "lt")
            text += '<';
        else if (ref == "gt")
            text += '>';
        else if (ref == "quot")
            text += '"';
        else if (ref[0] == '#') {
            long code = std::stol(ref.substr(1));
            // The euro sign is the one character here whose Unicode number differs from its byte:
            // 8364 becomes 0x80 in windows-1252. Other numbers are taken as the byte itself, so
            // &#228; gives 0xE4. A named reference not listed above stays as it was written.
            text += code == 8364 ? '\x80' : char(code);
        } else
            text += "&" + ref + ";";
    }
    return text;
}

// The option of a select that carries " selected", or "" when none does.
std::string Selected(const std::string& html, const std::string& name)
{
    size_t at = html.find("<select name=\"" + name + "\"");
    if (at == std::string::npos)
        return "<missing>";
    // The search is limited to this one select; otherwise a list without a selected option would
    // report the choice of the next list on the page.
    std::string select = html.substr(at, html.find("</select>", at) - at);
    std::smatch m;
    // The word selected has to follow the value directly, and only values made of digits are
    // found.
    if (std::regex_search(select, m, std::regex("<option value=\"([0-9]+)\" selected>")))
        return m[1];
    return "";
}

// Lists the options of a select as value:label pairs joined by "|", for example "0:Normal|1:Bold".
// Labels are not decoded, so an ampersand in a name appears as &amp; in the result.
std::string Options(const std::string& html, const std::string& name)
{
    size_t at = html.find("<select name=\"" + name + "\"");
    if (at == std::string::npos)
        return "<missing>";
    std::string select = html.substr(at, html.find("</select>", at) - at);
    std::string values;
    // The part before the closing bracket may hold anything, so the selected option is listed like
    // the others.
    std::regex option("<option value=\"([0-9]+)\"[^>]*>([^<]*)</option>");
    for (std::sregex_iterator it(select.begin(), select.end(), option), end; it != end; ++it)
        values += (values.empty() ? "" : "|") + (*it)[1].str() + ":" + (*it)[2].str();
    return values;
}

// Tells whether a check box is ticked. A box that is missing from the page gives false as well, so
// a negative result does not show that the box exists. The name goes into the pattern unescaped
// and should consist of letters and digits.
bool Checked(const std::string& html, const std::string& name)
{
    std::smatch m;
    return std::regex_search(html, m, std::regex("name=\"" + name + "\" value=\"ON\" checked"));
}

// A tag holds its urls in the order page, save, cancel, delete, each after a "#". The identifiers
// are joined with "&" when the url already has a "?", otherwise with "?". A url the tag does not
// give at all gets the bare identifiers. A tag that does not begin with "#" counts as having no
// parameters, even if a "#" follows later.
TEST(EditFormUrlsTest, TheIdentifiersFollowEachUrlAndLongParametersAreCut)
{
    // 250 characters are more than the 200 that are kept. The expected page url has 200 of them
    // and then the whole identifiers, so the cut has to happen before anything is appended.
    const std::string longUrl(250, 'x');
    struct Case {
        std::string tag;
        std::string page, save, cancel, del;
    } cases[] = {
        {"#/ev.xtm#/saveereignis.add?JumpToOk=/day.xtm#/canceledit.add?JumpTo=/day.xtm#/deleteereignis.add?JumpToOk=/"
         "day.xtm",
         "/ev.xtm?EreignisKalId=3&EreignisId=42", "/saveereignis.add?JumpToOk=/day.xtm&EreignisKalId=3&EreignisId=42",
         "/canceledit.add?JumpTo=/day.xtm", "/deleteereignis.add?JumpToOk=/day.xtm&EreignisId=42"},
        {"", "EreignisKalId=3&EreignisId=42", "EreignisKalId=3&EreignisId=42", "", "EreignisId=42"},
        {"#" + longUrl + "#", std::string(200, 'x') + "?EreignisKalId=3&EreignisId=42",
         "?EreignisKalId=3&EreignisId=42", "", "EreignisId=42"},
        {"no parameters#/a.xtm", "EreignisKalId=3&EreignisId=42", "EreignisKalId=3&EreignisId=42", "", "EreignisId=42"},
    };
    for (const Case& c : cases) {
        EditFormUrls urls = EditFormUrls::Read(c.tag.c_str());
        // The pair of calendar and object goes to the page and save urls only. Cancel stays as
        // given, and delete gets the object id alone from the next call.
        urls.AppendPair("Ereignis", 3, 42);
        urls.AppendDeleteId("Ereignis", 42);
        EXPECT_EQ(urls.page, c.page) << c.tag;
        EXPECT_EQ(urls.save, c.save) << c.tag;
        EXPECT_EQ(urls.cancel, c.cancel) << c.tag;
        EXPECT_EQ(urls.del, c.del) << c.tag;
    }
    // The "#" after the last wanted parameter ends it and adds neither text nor a further empty
    // entry.
    EXPECT_EQ(ReadTagParameters("#a#b#", 2), (std::vector<std::string>{"a", "b"}));
}

// Each form checks the kind of the object in the state before it writes anything, so the message
// has to be the whole output and not a part of a form.
TEST_F(BrowserFormsTest, AFormOfAnotherKindOrNoObjectShowsOnlyTheNotValidText)
{
    const std::string notValid = "The object, which should be changed, is not valid anymore!";
    // Nothing has been put into the state yet, so this is the case without an object.
    EXPECT_EQ(Run(HtmlEditTerminForm), notValid);
    Edit(engine->CreateTermin());
    EXPECT_EQ(Run(HtmlEditEreignisForm), notValid);
    EXPECT_EQ(Run(HtmlEditAufgabeForm), notValid);
    Edit(engine->CreateAufgabe());
    EXPECT_EQ(Run(HtmlEditTerminForm), notValid);
    // A page number without a page, and the recurrence page of a single object: nothing.
    for (int page : {3, 4, -1}) {
        // Only the page number changes here; the single task from above stays in the state. It is
        // the right kind for the form, so the output is empty and not the message.
        state.ObjectPage = page;
        EXPECT_EQ(Run(HtmlEditAufgabeForm), "") << page;
    }
}

// Fields are compared through Posted, which means after the decoding a browser would do. A value
// may be encoded in different ways as long as it comes back unchanged.
TEST_F(BrowserFormsTest, TheAppointmentFormWritesItsFieldsAndTheirValuesWhole)
{
    auto t = engine->CreateTermin();
    t->SetId(42, 0);
    // Holds what could be lost on the way to the browser and back: a tab, a line break, markup
    // characters, both kinds of quotes and three bytes above 127, among them 0x80, which needs a
    // reference with another number.
    t->SetText("Tab\there\r\nline <b>&\x80\xA0\xE4 \"q\" 'a'");
    // A browser drops one line feed after the opening textarea tag, so a note beginning with one
    // survives only if the form writes another before it. The 70000 letters exceed 65535, the
    // largest length that fits into 16 bits.
    std::string note = "\nfirst line\n" + std::string(70000, 'n') + "\tend";
    t->SetNotiz(note.c_str());
    t->SetDatum(Day(5, 3, 2004));
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(13, 30));
    t->SetTyp(4);
    t->SetPrivate(1);
    // Read from the object, so the form is compared with what the object really holds. It has to
    // happen before Edit moves the object away.
    const std::string text = t->GetText().GetS();
    Edit(std::move(t));
    std::string html =
        Run(HtmlEditTerminForm, "#/t.xtm?x=1#/savetermin.add?JumpToOk=/d.xtm#/canceledit.add#/deletetermin.add");

    EXPECT_EQ(Posted(html, "TerminText"), text);
    EXPECT_EQ(Posted(html, "TerminNotiz"), note);
    // Dates are shown as month/day/year without leading zeros: Day(5, 3, 2004) is the fifth of
    // March and becomes 3/5/2004. Times use twelve hours, so 13:30 becomes 01:30 PM.
    EXPECT_EQ(Posted(html, "TerminDatum"), "3/5/2004");
    EXPECT_EQ(Posted(html, "TerminStart"), "09:00 AM");
    EXPECT_EQ(Posted(html, "TerminEnd"), "01:30 PM");
    EXPECT_EQ(Selected(html, "TerminTyp"), "4");
    EXPECT_EQ(Options(html, "TerminTyp"), "0:Normal|1:Bold|2:Information|3:Question|4:Exclamation|5:Stop");
    EXPECT_EQ(Selected(html, "TerminErledigt"), "0");
    EXPECT_EQ(Selected(html, "TerminPrivat"), "1");
    // Without an open confirmation the list offers only the empty entry and Set.
    EXPECT_EQ(Options(html, "TerminRueck"), "0:|1:Set");
    const std::string k = std::to_string(firstKal);
    EXPECT_TRUE(Has(
        html, "<form method=\"POST\" action=\"definedlater\" name=\"TerminEdit\" accept-charset=\"windows-1252\">"));
    // The tab of the page being shown is a framed picture without a link; the other tabs submit
    // the form.
    EXPECT_TRUE(
        Has(html, "<img src=\"buttontermin.gif\" width=\"102\" height=\"26\" style=\"border: 1px solid #FFFFFF\">"));
    // Changing the tab submits the form instead of following a link, so the values typed so far go
    // along. The url already has a "?", so the identifiers are joined with "&".
    EXPECT_TRUE(Has(html, "href=\"javascript:document.TerminEdit.action='/t.xtm?x=1&TerminKalId=" + k +
                              "&TerminId=42&ObjectPage=1';document.TerminEdit.submit();\""));
    EXPECT_TRUE(
        Has(html, "javascript:document.TerminEdit.action='/t.xtm?x=1&TerminKalId=" + k + "&TerminId=42&ObjectPage=2'"));
    // A single appointment has no recurrence and so no series tab.
    EXPECT_FALSE(Has(html, "buttonserie.gif"));
    EXPECT_TRUE(Has(html, "href=\"javascript:document.TerminEdit.action='/savetermin.add?JumpToOk=/d.xtm&TerminKalId=" +
                              k + "&TerminId=42';document.TerminEdit.submit();\""));
    // Delete and cancel are plain links that post nothing. Delete carries the object id, cancel is
    // written exactly as it was given.
    EXPECT_TRUE(Has(html, "<a href=\"/deletetermin.add?TerminId=42\"><img src=\"buttonloeschen.gif\""));
    EXPECT_TRUE(Has(html, "<a href=\"/canceledit.add\"><img src=\"buttonabbrechen.gif\""));
}

TEST_F(BrowserFormsTest, ARecurringAppointmentHasASeriesTabAndNoDateRowAndCompletionOnlyOnAnInstance)
{
    // Opened on the series: no instance date.
    auto w = std::make_unique<OmbraTerminW>();
    w->SetId(77, 0);
    w->SetBeginW(Day(1, 1, 2026));
    w->SetParamW(0, 1);
    Edit(std::move(w));
    std::string html = Run(HtmlEditTerminForm);
    EXPECT_FALSE(Has(html, "name=\"TerminDatum\""));
    EXPECT_FALSE(Has(html, "name=\"TerminErledigt\""));
    EXPECT_TRUE(Has(html, "<img src=\"buttonterminserie.gif\" width=\"173\""));
    // Run was called without a tag, so the address consists of the identifiers alone, with no "?"
    // before them.
    EXPECT_TRUE(Has(html, "action='TerminKalId=" + std::to_string(firstKal) + "&TerminId=77&ObjectPage=3'"));
    // Gives the same object an instance date, so the one difference between the two pages is
    // whether the series or one occurrence is open.
    state.EditObject->GetWiederkehrend()->SetDatumW(Day(7, 1, 2026), 0);
    html = Run(HtmlEditTerminForm);
    EXPECT_TRUE(Has(html, "name=\"TerminErledigt\""));
}

// The row shows the state of the calendar being edited, who set it and the steps still possible.
// The list leaves out the state already reached: at 2, Accept is missing. From 0 only Set is
// offered.
TEST_F(BrowserFormsTest, TheConfirmationRowFollowsTheStateAndIsLeftOutForLinkedOrUnknownCalendars)
{
    // The angle brackets in the name show that the row encodes it.
    int32_t other = AddLogin("Mary <M>", "pw", {});
    int32_t linked = AddCalendar(*engine, "Linked");
    // A calendar with a server name counts as linked from elsewhere. The forms leave it out.
    engine->GetBenutzer(linked)->SetServerName("remote");
    struct Case {
        int32_t ask;
        int32_t login;
        std::string status, options;
    } cases[] = {
        {1, other, " Office: Set from Mary &lt;M&gt;", "0:|2:Accept|3:Deny|4:Delete"},
        {2, other, " Office: Accepted, set from Mary &lt;M&gt;", "0:|1:Set|3:Deny|4:Delete"},
        {3, 9999, " Office: Denied, set from ", "0:|1:Set|2:Accept|4:Delete"},
        {0, 0, "Office: None", "0:|1:Set"},
    };
    for (const Case& c : cases) {
        auto e = engine->CreateEreignis();
        // The list is emptied first so that the object lies in exactly the calendars added below,
        // whatever a new object starts with.
        e->GetIdList().ClearList();
        e->GetIdList().AddId(firstKal);
        e->GetIdList().SetAsk(firstKal, c.ask, c.login);
        Edit(std::move(e));
        std::string html = Run(HtmlEditEreignisForm);
        EXPECT_TRUE(Has(html, "color=\"#000080\">" + c.status + "</font>")) << c.ask << html;
        EXPECT_EQ(Options(html, "EreignisRueck"), c.options) << c.ask;
    }
    // A confirmation in another calendar only: the symbol and a leading blank.
    auto e = engine->CreateEreignis();
    e->GetIdList().ClearList();
    e->GetIdList().AddId(firstKal);
    e->GetIdList().AddId(linked);
    // The confirmation belongs to the linked calendar and not to the one being edited, so the row
    // reads None but carries the askother symbol.
    e->GetIdList().SetAsk(linked, 1, other);
    Edit(std::move(e));
    std::string html = Run(HtmlEditEreignisForm);
    EXPECT_TRUE(Has(html, ">  Office: None</font>") || Has(html, "> Office: None</font>")) << html;
    EXPECT_TRUE(Has(html, "askother"));
    // With neither a linked nor an unknown calendar as the one being edited is there a
    // confirmation row, although the object itself has not changed.
    for (int32_t kal : {linked, int32_t(9999)}) {
        state.EditKal = kal;
        EXPECT_FALSE(Has(Run(HtmlEditEreignisForm), "EreignisRueck")) << kal;
    }
}

TEST_F(BrowserFormsTest, EventAndTaskFormsShowDatesOrLengthTypesAndPriority)
{
    auto e = engine->CreateEreignis();
    e->SetVon(Day(14, 3, 2005));
    e->SetBis(Day(14, 3, 2005));
    e->SetTyp(1);
    Edit(std::move(e));
    std::string html = Run(HtmlEditEreignisForm);
    EXPECT_EQ(Posted(html, "EreignisStart"), "3/14/2005");
    EXPECT_EQ(Posted(html, "EreignisEnd"), "3/14/2005");
    EXPECT_EQ(Selected(html, "EreignisTyp"), "1");
    EXPECT_TRUE(Has(html, "name=\"EreignisErledigt\""));
    // Page 1 is the calendar page. It has a form name of its own, and its tab back to the event
    // submits that form with ObjectPage=0.
    state.ObjectPage = 1;
    html = Run(HtmlEditEreignisForm, "#/ev.xtm");
    EXPECT_TRUE(
        Has(html, "<form method=\"POST\" action=\"definedlater\" name=\"CalEdit\" accept-charset=\"windows-1252\">"));
    EXPECT_TRUE(Has(html, "<a href=\"javascript:document.CalEdit.action='/ev.xtm?EreignisKalId=" +
                              std::to_string(firstKal) + "&EreignisId=" + std::to_string(state.EditObject->GetId()) +
                              "&ObjectPage=0';document.CalEdit.submit();\"><img src=\"buttonereignis.gif\" "
                              "width=\"51\" height=\"26\" border=\"0\"></a>"));
    state.ObjectPage = 0;

    // A recurring event has a length in days instead of dates, and a new one starts with 1.
    // Without an instance date the completion field is missing too.
    auto ew = std::make_unique<OmbraEreignisW>();
    Edit(std::move(ew));
    html = Run(HtmlEditEreignisForm);
    EXPECT_EQ(Posted(html, "EreignisDauer"), "1");
    EXPECT_FALSE(Has(html, "EreignisStart"));
    EXPECT_FALSE(Has(html, "EreignisErledigt"));
    EXPECT_TRUE(Has(html, "buttonereignisserie.gif\" width=\"123\""));

    // Tasks have the types 0 to 4 and offer the priorities 0 to 10. The value 11 is not in the
    // list, so no option is selected and Selected gives "".
    struct Case {
        int typ, prio;
        std::string typSelected, prioSelected;
    } cases[] = {{1, 0, "1", "0"}, {4, 10, "4", "10"}, {0, 11, "0", ""}};
    for (const Case& c : cases) {
        auto a = engine->CreateAufgabe();
        // An empty date has to become an empty field and not some default date.
        a->SetVon(XDatum());
        a->SetBis(XDatum());
        a->SetTyp(c.typ);
        a->SetPrioritaet(c.prio);
        // Tied to the type so that one table covers both states of the box: only the first case
        // ticks it.
        a->SetAlarmBis(c.typ == 1);
        Edit(std::move(a));
        html = Run(HtmlEditAufgabeForm);
        EXPECT_EQ(Selected(html, "AufgabeTyp"), c.typSelected);
        EXPECT_EQ(Selected(html, "AufgabePrioritaet"), c.prioSelected);
        EXPECT_EQ(Checked(html, "AufgabeAlarmEnd"), c.typ == 1);
        EXPECT_EQ(Posted(html, "AufgabeStart"), "");
        EXPECT_EQ(Posted(html, "AufgabeEnd"), "");
    }
    // The page is the one of the last case. The offered options are the same for each case; only
    // the selection differs.
    EXPECT_EQ(Options(html, "AufgabeTyp"), "0:Normal|1:Information|2:Question|3:Exclamation|4:Stop");
    EXPECT_TRUE(Has(Options(html, "AufgabePrioritaet"), "0:None|1:1|"));
    EXPECT_TRUE(Has(html, "Priority</b>"));
}

// Page 3 has fields for all seven recurrence kinds at once. The chosen kind shows the stored
// values, the others their defaults: 1 in number fields and the first entry in lists.
TEST_F(BrowserFormsTest, TheRecurrencePageShowsTheKindAndItsValues)
{
    auto w = engine->CreateAufgabeW();
    w->SetTypW(0);
    w->SetParamW(0, 1);
    w->SetBeginW(Day(2, 2, 2026));
    w->SetEndW(XDatum());
    // Without an end date and without a maximum number the series is open: end type 0 and an empty
    // parameter.
    w->SetMaxZahlW(0);
    Edit(std::move(w), 3);
    std::string html = Run(HtmlEditAufgabeForm, "#/a.xtm#/save.add#/cancel.add");
    EXPECT_TRUE(Has(html, "<input type=\"radio\" name=\"SerieCheckType\" value=\"0\" checked onClick=\"Update1();\">"));
    EXPECT_TRUE(Has(html, "value=\"3\" onClick=\"Update4()\""));
    for (const char* name :
         {"SerieType1Day", "SerieType3Week", "SerieType4Day", "SerieType4Month", "SerieType5Month", "SerieType6Day"})
        EXPECT_EQ(Posted(html, name), "1") << name;
    for (const char* name : {"SerieType5Day", "SerieType5Weekday", "SerieType6Month", "SerieType7Month"})
        EXPECT_EQ(Selected(html, name), "0") << name;
    EXPECT_EQ(Selected(html, "SerieEndType"), "0");
    EXPECT_EQ(Posted(html, "SerieEndParam"), "");
    EXPECT_EQ(Posted(html, "SerieStart"), "2/2/2026");
    EXPECT_TRUE(Has(html, "buttonserie.gif\" width=\"79\" height=\"26\" style=\"border: 1px solid #FFFFFF\">"));
    EXPECT_TRUE(Has(html, "action='/a.xtm?AufgabeKalId=" + std::to_string(firstKal) +
                              "&AufgabeId=" + std::to_string(state.EditObject->GetId()) + "&ObjectPage=0'"));
    EXPECT_TRUE(Has(html, "buttonaufgabenserie.gif\" width=\"113\""));
    EXPECT_TRUE(Has(html, "Update1();Update2();Update3();Update4();Update5();Update6();Update7();UpdateEnd();"));

    auto weekly = engine->CreateAufgabeW();
    weekly->SetTypW(2);
    weekly->SetParamW(0, 2);
    // The weekdays are bits with Monday as the lowest: 65 is 1 + 64, so bit 0 and bit 6 are set,
    // which are Monday and Sunday. The loop below expects exactly these two boxes to be ticked.
    weekly->SetParamW(1, 65);
    // A maximum number of occurrences shows as end type 2, with the number in the parameter field.
    weekly->SetMaxZahlW(5);
    Edit(std::move(weekly), 3);
    html = Run(HtmlEditAufgabeForm);
    EXPECT_EQ(Posted(html, "SerieType3Week"), "2");
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(Checked(html, std::string("SerieType3") + days[d]), d == 0 || d == 6) << days[d];
    EXPECT_EQ(Selected(html, "SerieEndType"), "2");
    EXPECT_EQ(Posted(html, "SerieEndParam"), "5");
}

TEST_F(BrowserFormsTest, TheCalendarPageListsOnlyLocalCalendarsTheLoginMayWorkIn)
{
    int32_t sales = AddCalendar(*engine, "Sales & Co");
    int32_t secret = AddCalendar(*engine, "Board");
    int32_t linked = AddCalendar(*engine, "Linked");
    engine->GetBenutzer(linked)->SetServerName("remote");
    // Mary may only view the first calendar and may change the second; she has no right in Board.
    // Viewing is enough for a calendar to be listed.
    int32_t mary = AddLogin("mary", "pw", {{firstKal, KalRechtViewTermin}, {sales, KalRechtChangeTermin}});
    auto t = engine->CreateTermin();
    t->GetIdList().ClearList();
    t->GetIdList().AddId(sales);
    t->GetIdList().SetAsk(sales, 2, mary);
    // The appointment also lies in a calendar Mary may not see. The page must not tell her so, not
    // even by its name.
    t->GetIdList().AddId(secret);
    Edit(std::move(t), 1);

    // The engine keeps only the address, so this login has to live until another one is set.
    OmbraLogin maryLogin(fs, mary);
    engine->SetAktLogin(&maryLogin);
    std::string html = Run(HtmlEditTerminForm, "#/t.xtm#/s.add#/c.add");
    const std::string s = std::to_string(sales);
    EXPECT_TRUE(Has(html, "name=\"CalEdit" + std::to_string(firstKal) + "\""));
    EXPECT_TRUE(Has(html, "<input type=\"hidden\" name=\"CalEdit" + s + "\" value=\"\">"));
    EXPECT_TRUE(Checked(html, "CalCheck" + s));
    EXPECT_FALSE(Checked(html, "CalCheck" + std::to_string(firstKal)));
    EXPECT_TRUE(Has(html, "<b>Sales &amp; Co</b>"));
    EXPECT_EQ(Selected(html, "CalAsk" + s), "2");
    EXPECT_EQ(Selected(html, "CalAskLogin" + s), std::to_string(mary));
    // A calendar the appointment does not lie in is listed unticked, with 0 as its confirming
    // login.
    EXPECT_EQ(Selected(html, "CalAskLogin" + std::to_string(firstKal)), "0");
    // The quote after the number ends the name, so calendar 1 is not mistaken for calendar 12.
    for (int32_t hidden : {secret, linked})
        EXPECT_FALSE(Has(html, "CalEdit" + std::to_string(hidden) + "\"")) << hidden;
    EXPECT_FALSE(Has(html, "Board"));
    // The administrator sees every local calendar.
    engine->SetAktLogin(admin.get());
    // The appointment in the state is still the same, so the added calendar comes from the login
    // alone. The linked one stays out even for the administrator.
    html = Run(HtmlEditTerminForm);
    EXPECT_TRUE(Has(html, "CalEdit" + std::to_string(secret) + "\""));
    EXPECT_FALSE(Has(html, "CalEdit" + std::to_string(linked) + "\""));
}

// The page adds five empty address fields to those in use: three addresses give the fields 0 to 7,
// none gives 0 to 4. Type 0 is a reminder some time before, type 1 one at a fixed date, and only
// the fields of the chosen type are filled.
TEST_F(BrowserFormsTest, TheReminderPageOffersFiveEmptyAddressesAndTheUnitsOfTheKind)
{
    auto a = engine->CreateAufgabe();
    OmbraErinnerung& r = a->GetErinnerung();
    r.SetValid(1);
    r.SetTyp(0);
    // The mode is the value of the unit in the list, here 2 for days. With the parameter 3 this
    // means three days before.
    r.SetMode(2);
    r.SetParam(3);
    r.SetZeitEntered(XTime(8, 15));
    for (const char* address : {"a@example.org", "b@example.org", "c@example.org"})
        ASSERT_EQ(r.AddEMail(address), 0);
    Edit(std::move(a), 2);
    std::string html = Run(HtmlEditAufgabeForm);
    EXPECT_TRUE(Checked(html, "AlarmCheckType1"));
    EXPECT_FALSE(Checked(html, "AlarmCheckType2"));
    EXPECT_EQ(Posted(html, "AlarmType1Value"), "3");
    // A task offers days and longer units only; the appointment below also has minutes and hours.
    EXPECT_EQ(Options(html, "AlarmType1Unit"), "2:day(s)|3:week(s)|4:month(s)");
    EXPECT_EQ(Selected(html, "AlarmType1Unit"), "2");
    EXPECT_EQ(Posted(html, "AlarmType1Time"), "08:15 AM");
    EXPECT_EQ(Posted(html, "AlarmType2Date"), "");
    EXPECT_EQ(Posted(html, "AlarmEMail0"), "a@example.org");
    EXPECT_EQ(Posted(html, "AlarmEMail2"), "c@example.org");
    EXPECT_EQ(Posted(html, "AlarmEMail7"), "");
    EXPECT_FALSE(Has(html, "AlarmEMail8"));
    EXPECT_TRUE(Has(html, "document.AlarmEdit.AlarmEMail7.readOnly = 0;"));
    EXPECT_TRUE(Has(html, "buttondot.gif"));
    EXPECT_TRUE(Has(html, "Distrubute reminder over email to:"));

    auto t = engine->CreateTermin();
    OmbraErinnerung& fixed = t->GetErinnerung();
    fixed.SetValid(1);
    fixed.SetTyp(1);
    // The number is stored but does not belong to the fixed type, so AlarmType1Value has to stay
    // empty.
    fixed.SetParam(4);
    fixed.SetDatum(Day(9, 4, 2008));
    fixed.SetZeitEntered(XTime(14, 0));
    Edit(std::move(t), 2);
    html = Run(HtmlEditTerminForm);
    EXPECT_EQ(Options(html, "AlarmType1Unit"), "0:minutes|1:hours|2:day(s)|3:week(s)|4:month(s)");
    EXPECT_EQ(Posted(html, "AlarmType1Value"), "");
    EXPECT_EQ(Posted(html, "AlarmType1Time"), "");
    EXPECT_EQ(Posted(html, "AlarmType2Date"), "4/9/2008");
    EXPECT_EQ(Posted(html, "AlarmType2Time"), "02:00 PM");
    EXPECT_TRUE(Has(html, "document.AlarmEdit.AlarmEMail4.readOnly"));
    EXPECT_FALSE(Has(html, "AlarmEMail5"));
}

TEST_F(BrowserFormsTest, TheSearchFormShowsTheStoredCriteria)
{
    int32_t linked = AddCalendar(*engine, "Linked");
    engine->GetBenutzer(linked)->SetServerName("remote");
    int32_t mary = AddLogin("mary & co", "pw", {});
    KalSearch& s = state.Search;
    s.Kals.ClearList();
    s.Kals.AddId(firstKal);
    // The stored criteria name the linked calendar, but the form offers only the local one.
    s.Kals.AddId(linked);
    s.Text = "say \"hi\" <now> & \x80";
    s.NotizText = "\t";
    s.From = Day(1, 2, 2026);
    // These three criteria use -1 for no restriction, 0 for no and 1 for yes. The lists show them
    // one higher, so 0, 1 and -1 select the options 1, 2 and 0.
    s.Erledigt = 0;
    s.Privat = 1;
    s.Notiz = -1;
    s.AskAccepted = 1;
    s.AskLogin = mary;
    // All kinds share one list of types: 0 any, 1 normal, 2 bold and so on up to 6. For
    // appointments the option is the type plus one. Tasks have no bold type, so from type 1 on it
    // is plus two: 1 becomes 3 and 4 becomes 6, while 0 stays 1. A task type 5 does not exist and
    // selects nothing.
    struct Case {
        int what, typ;
        std::string option;
    } cases[] = {{2, 1, "3"}, {2, 4, "6"}, {2, 5, ""},   {2, 0, "1"},
                 {0, 1, "2"}, {0, 4, "5"}, {3, -1, "0"}, {1, 5, "6"}};
    for (const Case& c : cases) {
        s.What = c.what;
        s.Typ = c.typ;
        std::string html = Run(HtmlSearchForm, "#/cancel.xtm#/search.add?JumpTo=/result.xtm");
        EXPECT_EQ(Selected(html, "SearchTyp"), c.option) << c.what << " " << c.typ;
        EXPECT_EQ(Selected(html, "SearchWhat"), std::to_string(c.what));
    }
    std::string html = Run(HtmlSearchForm, "#/cancel.xtm#/search.add?JumpTo=/result.xtm#");
    EXPECT_EQ(Posted(html, "SearchText"), s.Text.GetS());
    // Posted would accept different encodings, so the written form is checked here too. The byte
    // 0x80 has to leave as the reference 8364.
    EXPECT_TRUE(Has(html, "value=\"say &quot;hi&quot; &lt;now&gt; &amp; &#8364;\""));
    EXPECT_EQ(Posted(html, "SearchNotizText"), "\t");
    EXPECT_EQ(Posted(html, "SearchFrom"), "2/1/2026");
    EXPECT_EQ(Selected(html, "SearchErledigt"), "1");
    EXPECT_EQ(Selected(html, "SearchPrivat"), "2");
    EXPECT_EQ(Selected(html, "SearchNotiz"), "0");
    EXPECT_EQ(Options(html, "SearchCals"), std::to_string(firstKal) + ":Office");
    EXPECT_EQ(Selected(html, "SearchCals"), std::to_string(firstKal));
    EXPECT_FALSE(Checked(html, "SearchAskOpen"));
    EXPECT_TRUE(Checked(html, "SearchAskAccepted"));
    EXPECT_EQ(Selected(html, "SearchAskLogin"), std::to_string(mary));
    EXPECT_TRUE(Has(Options(html, "SearchAskLogin"), std::to_string(mary) + ":mary &amp; co"));
    EXPECT_TRUE(Has(html, "<a href=\"javascript:document.SearchEdit.action='/search.add?JumpTo=/result.xtm';"
                          "document.SearchEdit.submit();\"><img border=\"0\" src=\"buttonok.gif\""));
    EXPECT_TRUE(Has(html, "<a href=\"/cancel.xtm\"><img border=\"0\" src=\"buttonabbrechen.gif\""));
    EXPECT_TRUE(Has(html, "UpdateNotiz();\r\n//-->"));
    s.AskLogin = 0;
    EXPECT_EQ(Selected(Run(HtmlSearchForm), "SearchAskLogin"), "0");
    // Without a tag there is no search url, and the form submits to an empty address.
    EXPECT_TRUE(Has(Run(HtmlSearchForm), "action='';document.SearchEdit.submit();"));
}

TEST_F(BrowserFormsTest, TheFreeTimeFormShowsItsGuidelines)
{
    KalSearch& s = state.Search;
    // The flags are bits: 1 forenoon, 2 afternoon, 4 Monday up to 256 Sunday, and 512 for the
    // weekday box itself. So 512 + 4 + 16 ticks weekdays, Monday and Wednesday. The box for
    // between has no bit here; it follows from the two times being set. XTime() is no time at all,
    // while XTime(0, 0) is midnight and shows as 12:00 AM.
    struct Case {
        int32_t flags;
        XTime from, to;
        int32_t duration;
        std::vector<std::string> checked;
        std::string start, end;
    } cases[] = {
        {512 + 4 + 16, XTime(), XTime(), 90, {"SearchFreeWeekdays", "SearchFreeMonday", "SearchFreeWednesday"}, "", ""},
        {1, XTime(8, 0), XTime(12, 0), 30, {"SearchFreeForenoon", "SearchFreeBetween"}, "08:00 AM", "12:00 PM"},
        {2 + 256,
         XTime(0, 0),
         XTime(1, 0),
         1440,
         {"SearchFreeAfternoon", "SearchFreeBetween", "SearchFreeSunday"},
         "12:00 AM",
         "01:00 AM"},
    };
    const char* boxes[] = {"SearchFreeForenoon", "SearchFreeAfternoon", "SearchFreeBetween",   "SearchFreeWeekdays",
                           "SearchFreeMonday",   "SearchFreeTuesday",   "SearchFreeWednesday", "SearchFreeThursday",
                           "SearchFreeFriday",   "SearchFreeSaturday",  "SearchFreeSunday"};
    for (const Case& c : cases) {
        s.FreeFlags = c.flags;
        s.FreeBetweenStart = c.from;
        s.FreeBetweenEnd = c.to;
        s.FreeDuration = c.duration;
        std::string html = Run(HtmlSearchFreeForm, "#/day.xtm#/searchfree.add?JumpTo=/free.xtm");
        // All eleven boxes are checked in each case, so a box ticked wrongly fails as well as one
        // left out.
        for (const char* b : boxes) {
            bool expected = std::find(c.checked.begin(), c.checked.end(), b) != c.checked.end();
            EXPECT_EQ(Checked(html, b), expected) << c.flags << " " << b;
        }
        EXPECT_EQ(Posted(html, "SearchFreeBetweenStart"), c.start);
        EXPECT_EQ(Posted(html, "SearchFreeBetweenEnd"), c.end);
        EXPECT_EQ(Posted(html, "SearchFreeDuration"), std::to_string(c.duration));
        EXPECT_TRUE(Has(html, "javascript:document.SearchFree.action='/searchfree.add?JumpTo=/free.xtm';"));
        EXPECT_TRUE(Has(html, "<td><input type=\"checkbox\" name=\"SearchFreeWeekdays\""));
        EXPECT_TRUE(Has(html, "onclick=\"UpdateWeekdays();\"></td><td><font face=\"Arial,Helvetica\" size=\"1\" "
                              "color=\"#000080\">Only on:</font></td>"));
        EXPECT_TRUE(Has(html, "UpdateBetween();\r\nUpdateWeekdays();\r\n"));
    }
}

// Adds the search itself. Tests save their entries, set the login and the criteria, call Start
// with the kind of search and then generate the result page.
class SearchResultTest : public BrowserFormsTest {
protected:
    // Searches all calendars the engine has at this moment, so they have to be added before. The
    // start date becomes 1 March 2004 whatever the criteria held before. A failing search leaves
    // only this function, as ASSERT returns from the function it stands in.
    void Start(int what)
    {
        KalSearch& s = state.Search;
        s.What = what;
        s.From = Day(1, 3, 2004);
        s.Kals.ClearList();
        for (OmbraBenutzer* cal = engine->GetBenutzer(); cal; cal = cal->GetNext())
            s.Kals.AddId(cal->GetId());
        ASSERT_EQ(engine->StartSearch(s), 0);
        // The page starts from this copy of the position. The position in the criteria can move on
        // while the page is listed, so the copy allows the same page to be shown again.
        state.SearchStartDate = s.From;
        state.SearchStartTime = s.FromTime;
        state.SearchStartPos = s.FromPos;
    }
    // Saves an appointment in exactly the given calendars. The type is always 2, so each row
    // carries the information symbol.
    int32_t SaveAppointment(const char* text, XDatum d, XTime von, XTime bis, std::vector<int32_t> kals, int priv = 0)
    {
        auto t = engine->CreateTermin();
        t->SetText(text);
        t->SetDatum(d);
        t->SetVon(von);
        t->SetBis(bis);
        t->SetPrivate(priv);
        t->SetTyp(2);
        t->GetIdList().ClearList();
        for (int32_t k : kals)
            t->GetIdList().AddId(k);
        // EXPECT and not ASSERT, because ASSERT may only stand in functions that return nothing.
        EXPECT_EQ(engine->SaveTermin(t.get()), 0);
        return t->GetId();
    }
};

TEST_F(SearchResultTest, AppointmentHitsAreListedExactlyAndPrivateOnesOfOthersStayHidden)
{
    int32_t sales = AddCalendar(*engine, "Sales");
    // Lies in two calendars but has to appear as one row, with both names joined by a comma.
    int32_t a = SaveAppointment("Review <1>", Day(5, 3, 2004), XTime(9, 0), XTime(10, 30), {firstKal, sales});
    int32_t b = SaveAppointment("Lunch", Day(6, 3, 2004), XTime(12, 0), XTime(13, 0), {sales});
    // Private and in a calendar the reader may view. The exact comparison below proves that it
    // leaves no trace, not even an empty row.
    SaveAppointment("Doctor", Day(7, 3, 2004), XTime(8, 0), XTime(9, 0), {sales}, 1);
    state.ActCal = sales;
    state.TerminBitm = 31;
    int32_t reader = AddLogin("reader", "pw", {{firstKal, KalRechtViewTermin}, {sales, KalRechtViewTermin}});
    OmbraLogin readerLogin(fs, reader);
    // The login is set before the search and stays for the page, so both run with the rights of
    // the reader.
    engine->SetAktLogin(&readerLogin);
    Start(0);
    const std::string html = Run(HtmlSearchResult, "#/day.xtm#/edit.xtm#/ev.xtm#/task.xtm#");
    const std::string s = std::to_string(sales);
    // The whole page is compared, which fixes the order by date, the change between white and
    // light blue rows and the addresses. Links carry dates as day.month.year, while the visible
    // text uses month/day/year. The first tag parameter is the target of the date link, the second
    // that of the appointment.
    const std::string expected =
        "<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">\r\n"
        "<tr><td bgcolor=\"#C0C0C0\" width=\"20%\"><font face=\"Arial,Helvetica\" size=\"2\" "
        "color=\"#000080\"><b>When</b></font></td>"
        "<td bgcolor=\"#C0C0C0\" width=\"20%\"><font face=\"Arial,Helvetica\" size=\"2\" "
        "color=\"#000080\"><b>Calendar</b></font></td>"
        "<td bgcolor=\"#C0C0C0\" width=\"60%\"><font face=\"Arial,Helvetica\" size=\"2\" "
        "color=\"#000080\"><b>Text</b></font></td></tr>\r\n"
        "<tr><td bgcolor=\"#FFFFFF\"><font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\">"
        "<a href=\"ChangeDate.add?ChangeDate=Date05.03.2004&JumpTo=/day.xtm\">3/5/2004</a> 09:00 AM-10:30 "
        "AM</font></td>"
        "<td bgcolor=\"#FFFFFF\"><font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\">Office,Sales</font></td>"
        "<td bgcolor=\"#FFFFFF\">" +
        InfoSymbol + "<font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\"> <a href=\"EditTermin.add?TerminId=" +
        std::to_string(a) + "&KalId=" + s +
        "&TerminDate=05.03.2004&JumpTo=/edit.xtm\">Review &lt;1&gt;</a></font></td></tr>\r\n"
        "<tr><td bgcolor=\"#D7EBFF\"><font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\">"
        "<a href=\"ChangeDate.add?ChangeDate=Date06.03.2004&JumpTo=/day.xtm\">3/6/2004</a> 12:00 PM-01:00 "
        "PM</font></td>"
        "<td bgcolor=\"#D7EBFF\"><font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\">Sales</font></td>"
        "<td bgcolor=\"#D7EBFF\">" +
        InfoSymbol + "<font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\"> <a href=\"EditTermin.add?TerminId=" +
        std::to_string(b) + "&KalId=" + s +
        "&TerminDate=06.03.2004&JumpTo=/edit.xtm\">Lunch</a></font></td></tr>\r\n"
        "</table>";
    EXPECT_EQ(html, expected);
    // Shown again, the page lists the same hits.
    EXPECT_EQ(Run(HtmlSearchResult, "#/day.xtm#/edit.xtm#/ev.xtm#/task.xtm#"), expected);

    // No hit: the message row.
    state.Search.Text = "nothing like this";
    // The search has to be started again, because the changed text takes effect only in a new one.
    Start(0);
    EXPECT_TRUE(Has(Run(HtmlSearchResult),
                    "<tr><td colspan=\"3\"><font face=\"Arial,Helvetica\" size=\"2\" "
                    "color=\"#000080\">No entries have been found!</font></td></tr>\r\n</table>"));
}

TEST_F(SearchResultTest, OnePageListsABoundedNumberOfHitsAndSaysWhenThereAreMore)
{
    // Runs to the maximum inclusive, which saves one entry more than a page lists. The remainder
    // by 28 keeps the days between 1 and 28, valid in any month.
    for (int i = 0; i <= SearchResultMaxRows; ++i)
        SaveAppointment("Slot", Day(1 + i % 28, 3, 2004), XTime(8, 0), XTime(9, 0), {firstKal});
    Start(0);
    std::string html = Run(HtmlSearchResult);
    size_t rows = 0;
    // Each row has one edit link, so counting the links counts the rows.
    for (size_t at = html.find("EditTermin.add?"); at != std::string::npos; at = html.find("EditTermin.add?", at + 1))
        ++rows;
    EXPECT_EQ(rows, size_t(SearchResultMaxRows));
    EXPECT_TRUE(Has(html, "More entries have been found than one page lists. Narrow the search to see the others."));
    // A kind of search without a row format lists no rows.
    state.Search.What = 7;
    Start(7);
    // The first row of a list is white, so without this cell there is no row at all.
    EXPECT_EQ(Run(HtmlSearchResult).find("<tr><td bgcolor=\"#FFFFFF\">"), std::string::npos);
}

TEST_F(SearchResultTest, TasksLinkTheirDateOrTheFixedDateAndATaskTypeGetsTheAppointmentSymbol)
{
    auto due = engine->CreateAufgabe();
    due->SetText("Due");
    // Without a start date the row has to fall back on the end date, 9 March.
    due->SetVon(XDatum());
    due->SetBis(Day(9, 3, 2004));
    due->SetTyp(1);
    ASSERT_EQ(engine->SaveAufgabe(due.get()), 0);
    auto undated = engine->CreateAufgabe();
    undated->SetText("Whenever");
    undated->SetVon(XDatum());
    undated->SetBis(XDatum());
    ASSERT_EQ(engine->SaveAufgabe(undated.get()), 0);
    Start(2);
    std::string html = Run(HtmlSearchResult, "#/d#/e#/v#/t");
    EXPECT_TRUE(Has(html, "<a href=\"ChangeDate.add?ChangeDate=Date09.03.2004&JumpTo=/d\">3/9/2004</a>")) << html;
    EXPECT_TRUE(Has(html, InfoSymbol +
                              "<font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\"> "
                              "<a href=\"EditAufgabe.add?AufgabeId=" +
                              std::to_string(due->GetId())));
    // A task without dates shows this text literally, with its brackets not encoded. Its link
    // still needs a date and carries the fixed 01.01.2000. The fourth tag parameter is the target
    // for tasks.
    EXPECT_TRUE(Has(html, "size=\"2\"><ohne></font>"));
    EXPECT_TRUE(Has(html, "&AufgabeDate=01.01.2000&JumpTo=/t\">Whenever</a>"));
}

TEST_F(SearchResultTest, AFreeTimeRowLinksItsDateTimesAndCalendar)
{
    // Friday 5 March 2004, working from 8:00: busy until 9:00, so the first free 90 minutes
    // are 9:00 to 10:30.
    SaveAppointment("Busy", Day(5, 3, 2004), XTime(8, 0), XTime(9, 0), {firstKal});
    // Ninety minutes fit from 9:00 on. The link gives the times as minutes since midnight: 9 * 60
    // = 540 and 10 * 60 + 30 = 630.
    state.Search.FreeDuration = 90;
    state.Search.FreeFlags = 0;
    state.Search.FreeBetweenStart = XTime();
    state.Search.FreeBetweenEnd = XTime();
    state.Search.From = Day(5, 3, 2004);
    Start(10);
    const std::string html = Run(HtmlSearchResult, "#/day.xtm#/new.xtm");
    const std::string row =
        "<tr><td bgcolor=\"#FFFFFF\"><font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\">"
        "<a href=\"ChangeDate.add?ChangeDate=Date05.03.2004&JumpTo=/day.xtm\">3/5/2004</a> 09:00 AM-10:30 "
        "AM</font></td>"
        "<td bgcolor=\"#FFFFFF\"><font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\">Office</font></td>"
        "<td bgcolor=\"#FFFFFF\"><font face=\"Arial,Helvetica\" color=\"#000080\" size=\"2\"> "
        "<a href=\"CreateNewTermin.Add?Date=05.03.2004&TimeValue=540&EndValue=630&KalId=" +
        std::to_string(firstKal) +
        "&JumpTo=/new.xtm\">Click hier to create a new appointment.</a></font></td></tr>\r\n";
    // Only this row is looked for, since the page may list other free times as well.
    EXPECT_TRUE(Has(html, row)) << html;
}

TEST_F(SearchResultTest, AFreeTimePageListsAtMostTenAndTheNextPageGoesOn)
{
    KalSearch& s = state.Search;
    s.FreeDuration = 60;
    s.FreeFlags = 0;
    // A day filled but for short gaps: every gap is a free time of its own.
    for (int d = 1; d <= 31; ++d)
        SaveAppointment("Busy", Day(d, 3, 2004), XTime(0, 0), XTime(24, 0), {firstKal});
    // All 31 days are taken from 0:00 to 24:00, so the 30 days from 1 March have no free hour. The
    // page has to give up after that range and offer to go on.
    Start(10);
    std::string html = Run(HtmlSearchResult, "#/day.xtm#/new.xtm");
    EXPECT_TRUE(
        Has(html, "No free time has been found in a date-range of 30 days. Click on ... to continue searching."))
        << html;

    // A free March 2004 after the filled days: the first ten free times, then the next ten.
    s.From = Day(1, 4, 2004);
    Start(10);
    // Start has put 1 March into the position, so the page is moved behind the filled days here.
    state.SearchStartDate = Day(1, 4, 2004);
    html = Run(HtmlSearchResult, "#/day.xtm#/new.xtm");
    // The whole link with date, times and calendar serves as the identity of a free time, so two
    // pages can be compared by it.
    const std::regex create("CreateNewTermin\\.Add\\?Date=([0-9.]+)&TimeValue=([0-9]+)&EndValue=([0-9]+)&KalId=([0-9]+)"
                            "&JumpTo=/new\\.xtm\"");
    std::vector<std::string> first;
    for (std::sregex_iterator it(html.begin(), html.end(), create), end; it != end; ++it)
        first.push_back((*it)[0]);
    // Stops the test here if the number is wrong, because first.back() below needs at least one
    // entry.
    ASSERT_EQ(first.size(), 10u) << html;
    EXPECT_TRUE(Has(html, "Click hier to create a new appointment.</a>"));
    // The continue action keeps the position the page reached.
    state.SearchStartDate = s.From;
    state.SearchStartTime = s.FromTime;
    state.SearchStartPos = s.FromPos;
    html = Run(HtmlSearchResult, "#/day.xtm#/new.xtm");
    std::vector<std::string> second;
    for (std::sregex_iterator it(html.begin(), html.end(), create), end; it != end; ++it)
        second.push_back((*it)[0]);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second.front(), first.back());
    // Stronger than the line above: the second page must not begin with any of the ten times
    // already listed.
    EXPECT_EQ(std::find(first.begin(), first.end(), second.front()), first.end());
}

}   // namespace
