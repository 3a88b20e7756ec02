// The view options form "OptionsEdit": step, start and end of the grid, column width, the
// display of completed objects, the symbols and the shown and current calendars.
#include "DayPage.h"
#include "DayPageSupport.h"
#include "DayPageTexts.h"
#include "OmbraKalender.h"
#include "WebSessionState.h"

#include <algorithm>
#include <cstring>

using daypage::Appendf;

namespace {

// The left and right frame cells carry only the outer border on their side. Each table row has to
// begin and end with such a cell, or the frame around the form shows a gap.
const char* const LeftCell = "<td width=\"5%\" style=\"border-left-style: solid; border-left-color: #808080\">"
                             "<img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td>";
const char* const RightCell = "<td width=\"5%\" style=\"border-right-style: solid; border-right-color: #808080\">"
                              "<img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td>";
// Begins with a space because it is set directly behind another attribute.
const char* const SelectStyle = " style=\"font-family: Arial,Helvetica; font-size: 14px\"";

// One option row: label cell, control, row end and the spacer row.
void Row(std::string& out, int label, const std::string& control, bool topLabel = false, bool leftControl = false)
{
    out += "<tr>";
    out += LeftCell;
    out += topLabel ? "<td width=\"40%\" valign=\"top\">" : "<td width=\"40%\">";
    Appendf(out, "<font face=\"Arial,Helvetica\" size=\"2\" color=\"#000080\"><b>%s</b></font></td>",
            DayPageText(label));
    // The middle cell spans two columns, so the table has six in all: frame, label, two in the
    // middle, control, frame. This lets the button row at the end of the form split the inner
    // width into two halves of two columns each, and it is why the spacer cell below spans four.
    out += "<td width=\"10%\" colspan=\"2\">&nbsp;</td>";
    out += leftControl ? "<td width=\"40%\" align=\"left\">" : "<td width=\"40%\">";
    out += control;
    out += "</td>";
    out += RightCell;
    out += "</tr><tr>";
    out += LeftCell;
    out += "<td width=\"90%\" colspan=\"4\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td>";
    out += RightCell;
    out += "</tr>";
}

// Inserts the text unchanged, so a caller with text from outside the program's own tables has to
// escape it first, as the calendar lists do.
void Option(std::string& out, int value, bool selected, const char* text)
{
    Appendf(out, "<option value=\"%d\"%s>%s</option>", value, selected ? " selected" : "", text);
}

// The entries in texts are numbers for DayPageText, and the option values are positions in that
// array. If current is outside 0 to count - 1, no option is marked.
std::string Select(const char* name, const int* texts, int count, int current)
{
    std::string s;
    Appendf(s, "<select size=\"1\" name=\"%s\"%s>", name, SelectStyle);
    for (int i = 0; i < count; ++i)
        Option(s, i, i == current, DayPageText(texts[i]));
    s += "</select>";
    return s;
}

// One check box: the ending of its field name, its bit in the mask and the number of its label.
struct Box {
    const char* suffix;
    int bit;
    int text;
};

// Builds check boxes named from prefix and suffix, such as TaskAlarm, and ticks those whose bit is
// set in mask. A mask of 10 (2 + 8) ticks Alarm and Notice. The bits do not follow the order of
// display, so a box's position says nothing about its bit.
std::string Boxes(const char* prefix, int mask, bool withPriority)
{
    static const Box All[] = {{"Alarm", 2, 256}, {"Series", 4, 257},  {"Notice", 8, 258},
                              {"Ask", 1, 259},   {"Privat", 16, 346}, {"Prioritaet", 32, 580}};
    // Leaving out the priority just shortens the loop by one, so that entry has to remain the last
    // in the table.
    const int count = withPriority ? 6 : 5;
    std::string s;
    for (int i = 0; i < count; ++i)
        Appendf(s,
                "<input type=\"checkbox\" name=\"%s%s\" value=\"ON\"%s><font face=\"Arial,Helvetica\" size=\"1\" "
                "color=\"#000080\">%s%s</font>",
                prefix, All[i].suffix, (mask & All[i].bit) ? " checked" : "", DayPageText(All[i].text),
                i + 1 < count ? "<br>" : "");
    return s;
}

// Shows minutes since midnight as a time, with the text numbered hint behind the field as a note.
std::string TimeInput(const char* name, int minutes, int hint)
{
    std::string s;
    Appendf(s,
            "<input name=\"%s\" size=\"6\"%s value=\"%s\"><font face=\"Arial,Helvetica\" size=\"1\" "
            "color=\"#000080\">%s</font>",
            name, SelectStyle, OptionsFormTime(minutes).c_str(), DayPageText(hint));
    return s;
}

// The text up to the next "#" (or the end), cut to 200 characters; p moves behind the "#".
std::string Piece(const char*& p)
{
    const char* end = std::strchr(p, '#');
    const size_t len = end ? size_t(end - p) : std::strlen(p);
    // Only the returned piece is cut. The pointer moves past the full text, so an overlong piece
    // does not spill into the next one. At the end of the string p stays on the terminator, and
    // further calls return empty pieces.
    std::string piece(p, std::min<size_t>(len, 200));
    p = end ? end + 1 : p + len;
    return piece;
}

}   // namespace

std::string OptionsFormTime(int minutes)
{
    // The end of the day needs its own case, since 1440 / 60 gives hour 24, which is no time
    // within a day. 510 minutes become hour 8 and minute 30, and 1439 become 23 and 59.
    if (minutes >= 1440)
        return "24:00";
    return HtmlTime(XTime(minutes / 60, minutes % 60, 0, 0)).GetS();
}

// Appends the complete form to out, filled from the session's settings, which are only read here.
// Selects and check boxes are matched to the stored values by index or bit, so the order of the
// tables below is part of the form's meaning.
void WriteOptionsForm(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out)
{
    std::string cancel, ok;
    // A null parameter is treated like an empty one. The two addresses are read only if the text
    // starts with "#", and cancel comes first: "#a#b" gives cancel "a" and ok "b". Without the
    // leading "#" both remain empty.
    const char* p = parameter ? parameter : "";
    if (*p == '#') {
        ++p;
        cancel = Piece(p);
        ok = Piece(p);
    }

    // The action is only a placeholder; the script in the OK link replaces it with the ok address
    // just before it submits the form.
    out += "<form method=\"POST\" action=\"definedlater\" name=\"OptionsEdit\"><center><table border=\"0\" "
           "width=\"460\" bgcolor=\"#D7EBFF\" cellspacing=\"0\"><tr><td width=\"5%\" style=\"border-left-style: "
           "solid; border-left-color: #808080; border-top-style: solid; border-top-color: #808080\"><img "
           "border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td><td width=\"40%\" "
           "style=\"border-top-style: solid; border-top-color: #808080\">&nbsp;</td><td width=\"10%\" colspan=\"2\" "
           "style=\"border-top-style: solid; border-top-color: #808080\">&nbsp;</td><td width=\"40%\" "
           "style=\"border-top-style: solid; border-top-color: #808080\">&nbsp;</td><td width=\"5%\" "
           "style=\"border-right-style: solid; border-right-color: #808080; border-top-style: solid; "
           "border-top-color: #808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td></tr>";

    // Steps and StepTexts belong together position by position, so an entry added to one needs its
    // partner in the other, along with the new length.
    static const int Steps[10] = {5, 6, 10, 15, 20, 30, 60, 120, 180, 240};
    static const int StepTexts[10] = {232, 233, 234, 235, 236, 237, 238, 239, 240, 241};
    // A step of 30 minutes is found at index 5, and the form posts that index rather than the
    // minutes. A step that is not in the list gives 10, which lies behind the last option, so none
    // is marked.
    const int stepIndex = int(std::find(Steps, Steps + 10, state.StepInMinutes) - Steps);
    Row(out, 231, Select("EntryHeight", StepTexts, 10, stepIndex), false, true);
    Row(out, 242, TimeInput("StartTime", state.StartTime, 243));
    Row(out, 244, TimeInput("EndTime", state.EndTime, 245));
    std::string width;
    Appendf(width,
            "<input name=\"CalWidth\" size=\"10\"%s value=\"%d\"><font face=\"Arial,Helvetica\" size=\"1\" "
            "color=\"#000080\">%s</font>",
            SelectStyle, int(state.CalWidth), DayPageText(247));
    Row(out, 246, width);
    // Tasks use all four texts, while events and appointments use only the first three, so the
    // choice reserved for tasks has to stay at the end.
    static const int DoneTexts[4] = {249, 250, 251, 252};
    static const int YesNo[2] = {348, 562};
    Row(out, 248, Select("DoneTasks", DoneTexts, 4, state.DoneTasks));
    Row(out, 347, Select("ShowEndedCompleted", YesNo, 2, state.ShowEndedCompleted));
    Row(out, 253, Select("DoneEvents", DoneTexts, 3, state.DoneEvents));
    Row(out, 254, Select("DoneTermin", DoneTexts, 3, state.DoneTermin));
    // Only tasks get the sixth box, for priority.
    Row(out, 255, Boxes("Task", state.TaskBitm, true), true);
    Row(out, 260, Boxes("Event", state.EventBitm, false), true);
    Row(out, 261, Boxes("Termin", state.TerminBitm, false), true);

    std::string shown, current;
    Appendf(shown, "<select size=\"5\" name=\"ShowCals\" multiple%s>", SelectStyle);
    Appendf(current, "<select size=\"1\" name=\"ActCal\"%s>", SelectStyle);
    // Fills both lists in a single pass, so they offer the same calendars in the same order.
    // Calendars that are not visible are skipped in both; if the current calendar is among them,
    // no entry of the second list is marked.
    for (const OmbraBenutzer* c = engine.GetBenutzer(); c; c = c->GetNext()) {
        if (!DayPageCalendarVisible(engine, c))
            continue;
        std::string name;
        // The name goes through AppendEscaped first because Option sets it into the page as it is.
        daypage::AppendEscaped(name, c->GetText());
        // Several calendars can be marked in the first list, one for each id found in ShowCals,
        // whereas the second list marks just the one equal to ActCal.
        const bool isShown =
            std::find(state.ShowCals.begin(), state.ShowCals.end(), c->GetId()) != state.ShowCals.end();
        Option(shown, c->GetId(), isShown, name.c_str());
        Option(current, c->GetId(), c->GetId() == state.ActCal, name.c_str());
    }
    Appendf(shown, "</select><br><font face=\"Arial,Helvetica\" size=\"1\" color=\"#000080\">%s</font>",
            DayPageText(263));
    current += "</select>";
    Row(out, 262, shown, true);
    Row(out, 264, current, true);

    // This text is a format string, so each literal percent sign is doubled, unlike in the parts
    // added with +=. The two arguments must keep their order: ok fills the script of the first
    // button, cancel the plain link of the second.
    Appendf(out,
            "<tr><td width=\"5%%\" style=\"border-left-style: solid; border-left-color: #808080\"><img border=\"0\" "
            "src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td><td width=\"90%%\" colspan=\"4\">&nbsp</td><td "
            "width=\"5%%\" style=\"border-right-style: solid; border-right-color: #808080\"><img border=\"0\" "
            "src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td></tr><tr><td width=\"5%%\" style=\"border-left-style: "
            "solid; border-left-color: #808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" "
            "height=\"3\"></td><td width=\"45%%\" colspan=\"2\" align=\"left\">&nbsp;</td><td width=\"45%%\" "
            "colspan=\"2\" align=\"right\"><a "
            "href=\"javascript:document.OptionsEdit.action='%s';document.OptionsEdit.submit();\"><img border=\"0\" "
            "src=\"buttonok.gif\" width=\"36\" height=\"26\"></a><img border=\"0\" src=\"pixtrans.gif\" width=\"3\" "
            "height=\"3\"><a href=\"%s\"><img border=\"0\" src=\"buttonabbrechen.gif\" width=\"59\" "
            "height=\"26\"></a></td><td width=\"5%%\" style=\"border-right-style: solid; border-right-color: "
            "#808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"3\"></td></tr><tr><td "
            "width=\"5%%\" style=\"border-left-style: solid; border-left-color: #808080; border-bottom-style: solid; "
            "border-bottom-color: #808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td><td "
            "width=\"90%%\" style=\"border-bottom-style: solid; border-bottom-color: #808080\" colspan=\"4\"><img "
            "border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"6\"></td><td width=\"5%%\" "
            "style=\"border-right-style: solid; border-right-color: #808080; border-bottom-style: solid; "
            "border-bottom-color: #808080\"><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" "
            "height=\"6\"></td></tr></table></center></form>",
            ok.c_str(), cancel.c_str());
}

// Builds the form in a local string before handing it to output. The engine pointer has to be set,
// as it is dereferenced directly, while parameter may be null.
int HtmlOptionsForm(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    std::string out;
    WriteOptionsForm(*page.engine, page.state, parameter, out);
    daypage::AppendTo(output, out);
    return 1;
}
