// The three further pages of the edit forms: recurrence ("SerieEdit"), calendars ("CalEdit")
// and reminder ("AlarmEdit"), for appointments, events and tasks alike.
#include "WebFormParts.h"
#include "WebForms.h"

#include "KalRows.h"
#include "OmbraKalender.h"
#include "OmbraObject.h"
#include "OmbraWiederkehrend.h"
#include "WebSessionState.h"

using namespace webforms;

namespace {

// Builds a text field with its current value. The value passes through AppendField between the
// quotes of the value attribute, while name and size go in unchanged. The name must be the one
// listed in SerieInputs or used in the page's script, because the script finds a control by its
// name in the form.
std::string Input(const std::string& name, int size, const std::string& value)
{
    std::string f = "<input type=\"text\" name=\"" + name + "\" size=\"" + std::to_string(size) + "\" value=\"";
    AppendField(f, value.data(), value.size());
    f += "\"";
    f += InputStyle;
    f += ">";
    return f;
}

// Builds a drop-down whose option values are the positions in texts, so the form posts an index:
// choosing "third" from Ordinals posts 2. If selected lies outside 0 to count - 1, no option is
// marked and the browser shows the first one. The string in extra lands directly behind
// InputStyle, so it has to begin with a space.
std::string SelectOf(const std::string& name, const char* const* texts, int count, int selected, const char* extra = "")
{
    std::string f = "<select name=\"" + name + "\" size=\"1\"" + InputStyle + extra + ">";
    for (int i = 0; i < count; ++i)
        AppendOption(f, i, texts[i], i == selected);
    f += "</select>";
    return f;
}

// The text goes in without escaping, which fits the callers here, as they pass only fixed labels.
std::string Font(const char* text)
{
    return std::string("<font face=\"Arial,Helvetica\" size=\"2\" color=\"#000080\">") + text + "</font>";
}

// The script statements that make a text input (or select) usable or not.
void Usable(std::string& js, const char* form, const char* name, const char* how, bool usable)
{
    // A text field is locked with readOnly and is still posted with its value. A select or check
    // box is locked with disabled, and a browser leaves disabled controls out of the post. With
    // the relative reminder off, AlarmType1Value therefore arrives but AlarmType1Unit does not.
    // The background turns grey only for text fields and selects; any other value of how is
    // handled like a check box.
    const std::string el = std::string("document.") + form + "." + name;
    if (std::string(how) == "text") {
        js += el + ".readOnly = " + (usable ? "0" : "1") + ";";
        js += el + ".style.backgroundColor = \"" + (usable ? "white" : "#C0C0C0") + "\";";
    } else if (std::string(how) == "select") {
        js += el + ".disabled = " + (usable ? "0" : "1") + ";";
        js += el + ".style.backgroundColor = \"" + (usable ? "white" : "#C0C0C0") + "\";";
    } else {
        js += el + ".disabled = " + (usable ? "0" : "1") + ";";
    }
}

// The position in each of these three tables is the number used for preselecting and posting:
// Monday is 0, "last" is 4, December is 11. Weekdays also supplies the endings of check box names
// such as SerieType3Monday, so a changed text here renames a field as well.
const char* const Weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const Ordinals[] = {"first", "second", "third", "fourth", "last"};
const char* const Months[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

struct KindInputs {
    std::vector<std::pair<std::string, const char*>> inputs;   // name, "text" / "select" / "check"
};

// Lists the controls belonging to each recurrence kind, at the same index that GetTypW and the
// radio values use. The field names count from one, so kind 2 owns the SerieType3 fields.
// HtmlSerieEdit must write a control for every name given here, otherwise the script stops with an
// error on the missing one.
std::vector<KindInputs> SerieInputs()
{
    // Kind 1, every working day, keeps an empty list because it has no settings. Its function
    // Update2 then has nothing of its own to lock or free.
    std::vector<KindInputs> kinds(7);
    kinds[0].inputs = {{"SerieType1Day", "text"}};
    kinds[2].inputs = {{"SerieType3Week", "text"}};
    for (const char* d : Weekdays)
        kinds[2].inputs.emplace_back(std::string("SerieType3") + d, "check");
    kinds[3].inputs = {{"SerieType4Day", "text"}, {"SerieType4Month", "text"}};
    kinds[4].inputs = {{"SerieType5Day", "select"}, {"SerieType5Weekday", "select"}, {"SerieType5Month", "text"}};
    kinds[5].inputs = {{"SerieType6Day", "text"}, {"SerieType6Month", "select"}};
    kinds[6].inputs = {{"SerieType7Day", "select"}, {"SerieType7Weekday", "select"}, {"SerieType7Month", "select"}};
    return kinds;
}

// Generates the functions Update1 to Update7 and UpdateEnd. At this point in the page they are
// only defined; the controls they refer to come later, so the first calls stand behind the form.
std::string SerieScript()
{
    const std::vector<KindInputs> kinds = SerieInputs();
    std::string js = "<script type=\"text/javascript\">\r\n<!--\r\n";
    for (int k = 0; k < 7; ++k) {
        js += "function Update" + std::to_string(k + 1) + "() {\r\n";
        // The index is the radio button's position in the form, not its value. It fits only as
        // long as HtmlSerieEdit writes the seven kind rows in ascending order.
        js += "if (document.SerieEdit.SerieCheckType[" + std::to_string(k) + "].checked) {";
        for (const auto& in : kinds[size_t(k)].inputs)
            Usable(js, "SerieEdit", in.first.c_str(), in.second, true);
        // The chosen kind frees its own controls and then calls the other six functions. Those
        // find their radio button unchecked, take the else branch and lock their controls without
        // calling any further function, so the calls cannot go round in circles. With kind 2
        // chosen, Update3 opens the week and weekday controls, and its call of Update1 locks the
        // day count.
        for (int other = 0; other < 7; ++other)
            if (other != k)
                js += "Update" + std::to_string(other + 1) + "();";
        js += "} else {";
        for (const auto& in : kinds[size_t(k)].inputs)
            Usable(js, "SerieEdit", in.first.c_str(), in.second, false);
        js += "}\r\n}\r\n";
    }
    // The values 1 and 2 are the positions of "On the:" and "Occurrences:" in the list of ends in
    // HtmlSerieEdit. Both need a parameter, whereas 0, "Never", locks the field. Reordering that
    // list means adapting this condition.
    js += "function UpdateEnd() {\r\n"
          "if (document.SerieEdit.SerieEndType.value == \"1\" || document.SerieEdit.SerieEndType.value == \"2\") {";
    Usable(js, "SerieEdit", "SerieEndParam", "text", true);
    js += "} else {";
    Usable(js, "SerieEdit", "SerieEndParam", "text", false);
    js += "}\r\n}\r\n//-->\r\n</script>\r\n";
    return js;
}

// A row of the four-column recurrence frame: the second column's cell, then the third's.
void SerieRow(std::string& h, const std::string& second, const std::string& third, const char* box = "")
{
    // An empty second cell gets a non-breaking space, as in the begin and end rows, which have no
    // radio button. The attribute text in box follows the width directly and so needs its leading
    // space.
    h += "<tr>";
    AppendLeftBorder(h);
    h += std::string("<td width=\"5%\"") + box + ">" + (second.empty() ? "&nbsp;" : second) + "</td>";
    h += std::string("<td width=\"85%\"") + box + ">" + third + "</td>";
    AppendRightBorder(h);
    h += "</tr>\r\n";
}

// All seven buttons share one name, so the browser keeps at most one of them chosen. The click
// handler uses value + 1: the button with value 3 calls Update4. If checked is outside 0 to 6, no
// button starts out chosen.
std::string Radio(int value, int checked)
{
    std::string f = "<input type=\"radio\" name=\"SerieCheckType\" value=\"" + std::to_string(value) + "\"";
    if (value == checked)
        f += " checked";
    f += value == 0 ? " onClick=\"Update1();\"" : " onClick=\"Update" + std::to_string(value + 1) + "()\"";
    f += ">";
    return f;
}

}   // namespace

// Collects the whole page in a local string and passes it to output in one step at the end.
// Without a recurrence nothing is written, and the return value is 1 in that case too. The
// recurrence is only read; the form shows its values and leaves storing them to the receiver of
// the post.
int HtmlSerieEdit(WebPageContext& page, const std::string& pageUrl, const std::string& saveUrl,
                  const std::string& cancelUrl, OutputBuffer* output, const OmbraWiederkehrend* w, const char* firstTab,
                  int firstTabWidth)
{
    (void)page;
    if (!w)
        return 1;
    const int kind = w->GetTypW();
    // Returns a stored parameter only for the kind in force and 0 for all others, because the same
    // slot has a different meaning in each kind: slot 1 holds weekday bits for kind 2 but the
    // month interval for kind 3.
    auto param = [&](int k, int i) { return k == kind ? w->GetParamW(i) : 0; };
    // Replaces 0 by 1, so that an unused day or interval field offers a usable number. For a
    // recurrence of kind 0 with parameter 3, the day field shows 3 while the week field of kind 2
    // shows 1.
    auto one = [&](int k, int i) {
        int v = param(k, i);
        return std::to_string(v == 0 ? 1 : v);
    };

    std::string h = SerieScript();
    AppendFormHead(h, "SerieEdit");
    // The 4 passed here and to the spacer and button rows is the column count of the frame that
    // SerieRow fills.
    AppendTabBar(h, "SerieEdit", pageUrl, firstTab, firstTabWidth, 3, true, 4);
    AppendSpacerRow(h, 4);

    const XDatum begin = w->GetBeginW();
    const XDatum end = w->GetEndW();
    const int maxCount = w->GetMaxZahlW();
    SerieRow(h, "",
             Font("Begins:") + " " + Input("SerieStart", 12, begin.IsValid() ? HtmlDate(begin).GetS() : "") + " " +
                 Font("(M/D/YYYY)"));
    AppendSpacerRow(h, 4);
    static const char* const ends[] = {"Never", "On the:", "Occurrences:"};
    // A valid end date takes precedence over a maximum count. With no end date and a count of 10
    // the type is 2 and the field shows 10; with both set, the type is 1 and the field shows the
    // date; with neither, the type is 0 and the field stays empty.
    const int endType = end.IsValid() ? 1 : (maxCount >= 1 ? 2 : 0);
    const std::string endParam =
        end.IsValid() ? std::string(HtmlDate(end).GetS()) : (maxCount > 0 ? std::to_string(maxCount) : std::string());
    SerieRow(h, "",
             Font("Ends") + " " + SelectOf("SerieEndType", ends, 3, endType, " OnChange=\"UpdateEnd();\"") + " " +
                 Input("SerieEndParam", 12, endParam));
    AppendSpacerRow(h, 4);

    // Draws a line above each kind's row. The row of kind 6 has its own style with a line below as
    // well, which closes the block.
    const char* box = " style=\"border-top: 1px solid #808080\"";
    // Kind 0: every n days.
    SerieRow(h, Radio(0, kind), Font("Every ") + Input("SerieType1Day", 6, one(0, 0)) + Font(" day(s)"), box);
    // Kind 1: every working day.
    SerieRow(h, Radio(1, kind), Font("Every working day"), box);
    // Kind 2: every n weeks on the marked weekdays.
    {
        std::string f = Font("Every ") + Input("SerieType3Week", 4, one(2, 0)) + Font(" week(s) on ");
        // Bit d stands for Weekdays[d], so a value of 5 (1 + 4) ticks Monday and Wednesday. If
        // another kind is in force, param gives 0 and no day is ticked.
        const int bits = param(2, 1);
        f += "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr>";
        for (int d = 0; d < 7; ++d) {
            // Breaks the weekdays into rows of three: Monday to Wednesday, Thursday to Saturday,
            // then Sunday alone.
            if (d == 3 || d == 6)
                f += "</tr><tr>";
            f += "<td>";
            AppendCheckBox(f, (std::string("SerieType3") + Weekdays[d]).c_str(), (bits & (1 << d)) != 0);
            f += Font(Weekdays[d]) + "</td>";
        }
        f += "</tr></table>";
        SerieRow(h, Radio(2, kind), f, box);
    }
    // Kind 3: day d of every n months.
    SerieRow(h, Radio(3, kind),
             Font("Day ") + Input("SerieType4Day", 4, one(3, 0)) + Font("of every ") +
                 Input("SerieType4Month", 3, one(3, 1)) + Font("month(s)"),
             box);
    // Kind 4: the n-th weekday of every n months.
    SerieRow(h, Radio(4, kind),
             Font("On the ") + SelectOf("SerieType5Day", Ordinals, 5, param(4, 0)) +
                 SelectOf("SerieType5Weekday", Weekdays, 7, param(4, 1)) + Font(" of every ") +
                 Input("SerieType5Month", 3, one(4, 2)) + Font(" month(s)"),
             box);
    // Kind 5: yearly on day d of month m.
    SerieRow(h, Radio(5, kind),
             Font("Yearly on the ") + Input("SerieType6Day", 4, one(5, 0)) + Font("of ") +
                 SelectOf("SerieType6Month", Months, 12, param(5, 1)),
             box);
    // Kind 6: yearly on the n-th weekday of month m.
    SerieRow(h, Radio(6, kind),
             Font("Yearly on the ") + SelectOf("SerieType7Day", Ordinals, 5, param(6, 0)) +
                 SelectOf("SerieType7Weekday", Weekdays, 7, param(6, 1)) + Font(" of ") +
                 SelectOf("SerieType7Month", Months, 12, param(6, 2)),
             " style=\"border-top: 1px solid #808080; border-bottom: 1px solid #808080\"");
    AppendSpacerRow(h, 4);
    AppendButtonRows(h, "SerieEdit", nullptr, saveUrl, cancelUrl, 4);
    AppendFormEnd(h);
    // This has to stand behind the form, since the functions reach the controls through
    // document.SerieEdit. The first run matches the locks to the preselected kind and end type;
    // without it every field would be open until the first click.
    h += "<script type=\"text/javascript\">\r\n<!--\r\n"
         "Update1();Update2();Update3();Update4();Update5();Update6();Update7();UpdateEnd();\r\n//-->\r\n</script>\r\n";
    AppendTo(output, h);
    return 1;
}

// Writes one row for each calendar offered for the object that the session holds for editing. The
// object is only read here. If there is no such object or no engine, nothing is written and the
// result is still 1.
int HtmlCalEdit(WebPageContext& page, const std::string& pageUrl, const std::string& saveUrl,
                const std::string& cancelUrl, OutputBuffer* output, const char* firstTab, int firstTabWidth)
{
    const OmbraObject* object = page.state.EditObject.get();
    if (!object || !page.engine)
        return 1;
    OmbraKalender& k = *page.engine;
    const OmbraBenIdList& list = object->GetIdList();

    std::string h;
    AppendFormHead(h, "CalEdit");
    AppendTabBar(h, "CalEdit", pageUrl, firstTab, firstTabWidth, 1, object->IsWiederkehrend() != 0, 6);
    const char* head = " bgcolor=\"#C0C0C0\" style=\"border: 1px solid #808080\"";
    h += "<tr>";
    AppendLeftBorder(h);
    h += std::string("<td width=\"9%\"") + head + ">&nbsp;</td>";
    for (const char* title : {"Calendar.", "Confirm?", "Set from"}) {
        h += std::string("<td width=\"27%\"") + head + ">";
        AppendLabel(h, title);
        h += "</td>";
    }
    AppendRightBorder(h);
    h += "</tr>\r\n";

    // Only the calendars where the login may see or work on objects of this kind: the names
    // of other calendars stay hidden, and as no field of theirs is posted, the object's
    // membership there stays as it is.
    const std::vector<std::pair<int32_t, std::string>> logins = ReadLogins(k.GetFileSet());
    // The positions match the numbers from GetAsk, and the select posts them back under CalAsk
    // plus the calendar's id.
    static const char* const asks[] = {"No", "Yes", "Accepted", "Denied"};
    const char* cell = " bgcolor=\"#FFFFFF\" style=\"border: 1px solid #808080\"";
    for (const auto& cal : LocalCalendars(k, object->GetKalObjectType())) {
        const std::string n = std::to_string(cal.first);
        const int32_t askLogin = list.GetAskLogin(cal.first);
        h += "<tr>";
        AppendLeftBorder(h);
        // A browser posts nothing for an unticked check box. This hidden field is posted for every
        // row shown, which makes a calendar that was offered but left unticked distinguishable
        // from one that was not offered at all.
        h += std::string("<td width=\"9%\"") + cell + "><input type=\"hidden\" name=\"CalEdit" + n + "\" value=\"\">";
        AppendCheckBox(h, ("CalCheck" + n).c_str(), list.IsIdIn(cal.first) != 0);
        h += std::string("</td><td width=\"27%\"") + cell +
             "><font face=\"Arial,Helvetica\" size=\"2\" color=\"#000080\"><b>";
        AppendShown(h, cal.second);
        h += std::string("</b></font></td><td width=\"27%\"") + cell + ">";
        h += SelectOf("CalAsk" + n, asks, 4, list.GetAsk(cal.first));
        h += std::string("</td><td width=\"27%\"") + cell + "><select name=\"CalAskLogin" + n + "\" size=\"1\"" +
             InputStyle + ">";
        // The blank entry with value 0 stands for no login and is preselected when askLogin is 0.
        // The extra test for 0 in the loop below prevents a login with id 0 from being marked as a
        // second selection.
        AppendOption(h, 0, "", askLogin == 0);
        for (const auto& login : logins) {
            std::string name;
            AppendShown(name, login.second.data(), login.second.size());
            AppendOption(h, login.first, name.c_str(), login.first == askLogin && askLogin != 0);
        }
        h += "</select></td>";
        AppendRightBorder(h);
        h += "</tr>\r\n";
    }
    AppendSpacerRow(h, 6);
    AppendButtonRows(h, "CalEdit", nullptr, saveUrl, cancelUrl, 6);
    AppendFormEnd(h);
    AppendTo(output, h);
    return 1;
}

// Writes the page for the reminder of the object under edit, with two check boxes that exclude
// each other by script rather than as radio buttons, so both can also be off. Without an object
// nothing is written and 1 is returned.
int HtmlAlarmEdit(WebPageContext& page, const std::string& pageUrl, const std::string& saveUrl,
                  const std::string& cancelUrl, OutputBuffer* output, const char* firstTab, int firstTabWidth)
{
    const OmbraObject* object = page.state.EditObject.get();
    if (!object)
        return 1;
    const OmbraErinnerung& r = object->GetErinnerung();
    std::vector<String> addresses;
    // The number of addresses found so far serves as the next index, and the first index that
    // GetEMail refuses ends the list.
    for (;;) {
        String a;
        if (!r.GetEMail(int(addresses.size()), a))
            break;
        addresses.push_back(a);
    }
    // Leaves five empty fields behind the stored addresses: three addresses give the eight fields
    // AlarmEMail0 to AlarmEMail7. The script and the table both use this number, so the script
    // never names a field that the form lacks.
    const int fields = int(addresses.size()) + 5;
    const bool valid = r.GetValid() != 0;
    // A reminder that is not valid, or whose type is neither 0 nor 1, leaves both check boxes
    // unticked.
    const bool relative = valid && r.GetTyp() == 0;
    const bool fixed = valid && r.GetTyp() == 1;

    std::string js = "<script type=\"text/javascript\">\r\n<!--\r\n";
    js += "function UpdateFirst() {\r\nif (document.AlarmEdit.AlarmCheckType1.checked) {";
    Usable(js, "AlarmEdit", "AlarmType1Value", "text", true);
    Usable(js, "AlarmEdit", "AlarmType1Unit", "select", true);
    // The other box is cleared before UpdateSecond is called, so that UpdateSecond takes its else
    // branch and only locks its fields. With the box still ticked, the two functions would call
    // each other without end. UpdateSecond follows the same order in the opposite direction.
    js += "document.AlarmEdit.AlarmCheckType2.checked = 0;UpdateUnit();UpdateSecond();} else {";
    Usable(js, "AlarmEdit", "AlarmType1Value", "text", false);
    Usable(js, "AlarmEdit", "AlarmType1Unit", "select", false);
    // UpdateUnit is needed in this branch too, because the time of day depends on the first check
    // box as well as on the unit and has to be locked along with it.
    js += "UpdateUnit();}\r\n}\r\n";
    js += "function UpdateSecond() {\r\nif (document.AlarmEdit.AlarmCheckType2.checked) {";
    Usable(js, "AlarmEdit", "AlarmType2Time", "text", true);
    Usable(js, "AlarmEdit", "AlarmType2Date", "text", true);
    js += "document.AlarmEdit.AlarmCheckType1.checked = 0;UpdateFirst();} else {";
    Usable(js, "AlarmEdit", "AlarmType2Time", "text", false);
    Usable(js, "AlarmEdit", "AlarmType2Date", "text", false);
    js += "}\r\n}\r\n";
    // The time of day can be entered only for days, weeks and months, the units 2 to 4. For 0
    // (minutes) and 1 (hours) the field is locked.
    js += "function UpdateUnit() {\r\nif (document.AlarmEdit.AlarmCheckType1.checked && "
          "document.AlarmEdit.AlarmType1Unit.value != \"0\" && document.AlarmEdit.AlarmType1Unit.value != \"1\") {";
    Usable(js, "AlarmEdit", "AlarmType1Time", "text", true);
    js += "} else {";
    Usable(js, "AlarmEdit", "AlarmType1Time", "text", false);
    js += "}\r\n}\r\n";
    // The addresses apply to both forms of reminder, so their fields are open as soon as either
    // box is ticked.
    js += "function UpdateEMail() {\r\nif (document.AlarmEdit.AlarmCheckType1.checked || "
          "document.AlarmEdit.AlarmCheckType2.checked) {\r\n";
    for (int i = 0; i < fields; ++i)
        Usable(js, "AlarmEdit", ("AlarmEMail" + std::to_string(i)).c_str(), "text", true);
    js += "\r\n} else {\r\n";
    for (int i = 0; i < fields; ++i)
        Usable(js, "AlarmEdit", ("AlarmEMail" + std::to_string(i)).c_str(), "text", false);
    js += "\r\n}\r\n}\r\n//-->\r\n</script>\r\n";

    std::string h = js;
    AppendFormHead(h, "AlarmEdit");
    AppendTabBar(h, "AlarmEdit", pageUrl, firstTab, firstTabWidth, 2, object->IsWiederkehrend() != 0, 5);
    AppendSpacerRow(h, 5);

    // Writes straight into h, so both cells have to be complete before the call.
    auto row = [&](const std::string& left, const std::string& right) {
        h += "<tr>";
        AppendLeftBorder(h);
        h += "<td width=\"30%\" valign=\"top\">" + left + "</td><td width=\"10%\">&nbsp;</td><td width=\"50%\">" +
             right + "</td>";
        AppendRightBorder(h);
        h += "</tr>\r\n";
    };
    auto small = [](const char* text) {
        std::string f;
        AppendSmall(f, text);
        return f;
    };

    // The relative reminder.
    {
        std::string left;
        AppendCheckBox(left, "AlarmCheckType1", relative, " onClick=\"UpdateFirst();UpdateEMail();\"");
        AppendLabel(left, "Reminder");
        std::string right = Input("AlarmType1Value", 6, relative ? std::to_string(r.GetParam()) : "");
        right += "<select name=\"AlarmType1Unit\" size=\"1\"";
        right += InputStyle;
        right += " OnChange=\"UpdateUnit();\">";
        static const char* const units[] = {"minutes", "hours", "day(s)", "week(s)", "month(s)"};
        // Without a time of day, the object is offered only days, weeks and months. The option
        // values still start at 2 in that case, so a number keeps the same unit for both sorts of
        // object and fits the test in UpdateUnit.
        for (int u = object->HasTime() ? 0 : 2; u < 5; ++u)
            AppendOption(right, u, units[u], u == r.GetMode());
        right += "</select>" + Font(" before") + "<br>" + Font(" at ");
        // The stored time is shown under the same condition that opens the field in the script: a
        // relative reminder with a unit of days or longer. It must also be a valid time, otherwise
        // the field stays empty.
        const bool timed = relative && r.GetMode() >= 2 && r.GetZeitEntered().IsValid();
        right += Input("AlarmType1Time", 6, timed ? HtmlTime(r.GetZeitEntered()).GetS() : "");
        right += small(" (HH:MM (PM))");
        row(left, right);
    }
    AppendSpacerRow(h, 5);
    // The reminder at a fixed date and time.
    {
        std::string left;
        AppendCheckBox(left, "AlarmCheckType2", fixed, " onClick=\"UpdateSecond();UpdateEMail();\"");
        AppendLabel(left, "Reminder");
        std::string right = Font("on the ");
        // Date and time are checked separately, so one can be shown while the other is left empty.
        right += Input("AlarmType2Date", 12, fixed && r.GetDatum().IsValid() ? HtmlDate(r.GetDatum()).GetS() : "");
        right += small(" (M/D/YYYY)") + "<br>" + Font("at ");
        right += Input("AlarmType2Time", 6,
                       fixed && r.GetZeitEntered().IsValid() ? HtmlTime(r.GetZeitEntered()).GetS() : "");
        right += small(" (HH:MM (PM))");
        row(left, right);
    }
    AppendSpacerRow(h, 5);
    h += "<tr>";
    AppendLeftBorder(h);
    h += "<td width=\"90%\" colspan=\"3\" bgcolor=\"#C0C0C0\">";
    AppendLabel(h, "Distrubute reminder over email to:");
    h += "</td>";
    AppendRightBorder(h);
    h += "</tr>\r\n";
    for (int i = 0; i < fields; ++i) {
        h += "<tr>";
        AppendLeftBorder(h);
        h += "<td width=\"90%\" colspan=\"3\"><input type=\"text\" name=\"AlarmEMail" + std::to_string(i) +
             "\" size=\"60\" value=\"";
        // Fields beyond the stored addresses stay empty and take new entries.
        if (i < int(addresses.size()))
            AppendField(h, addresses[size_t(i)]);
        h += "\"";
        h += InputStyle;
        h += "></td>";
        AppendRightBorder(h);
        h += "</tr>\r\n";
    }
    h += "<tr>";
    AppendLeftBorder(h);
    // This link is built with the page's own address and ObjectPage=2, whereas saveUrl goes to the
    // button rows below.
    h += "<td width=\"90%\" colspan=\"3\" align=\"right\"><a href=\"" +
         SubmitLink("AlarmEdit", pageUrl, "&ObjectPage=2") +
         "\"><img src=\"buttondot.gif\" width=\"36\" height=\"26\" border=\"0\"></a></td>";
    AppendRightBorder(h);
    h += "</tr>\r\n";
    AppendSpacerRow(h, 5);
    AppendButtonRows(h, "AlarmEdit", nullptr, saveUrl, cancelUrl, 5);
    AppendFormEnd(h);
    // Sets the locks once the controls exist. UpdateUnit is missing from the list because
    // UpdateFirst calls it in both branches.
    h += "<script "
         "type=\"text/javascript\">\r\n<!--\r\nUpdateFirst();UpdateSecond();UpdateEMail();\r\n//-->\r\n</script>\r\n";
    AppendTo(output, h);
    return 1;
}
