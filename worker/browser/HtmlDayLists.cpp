// The task and event lists of one date, for all shown calendars or for one of them.
#include "DayPage.h"
#include "DayPageSupport.h"
#include "DayPageTexts.h"
#include "OmbraKalender.h"
#include "WebSessionState.h"

using daypage::Appendf;

namespace {

// Inline style of the task list's icon column. It reaches the page as a %s argument of Appendf, so
// it isn't read as part of a format string.
const char* const BorderRightBottom =
    "border-right-width:1; border-right-style:solid; border-right-color:#000080; border-bottom-width:1; "
    "border-bottom-style:solid; border-bottom-color:#000080";

// Gives the date held in the object's recurrence data if the object recurs and that date is valid,
// otherwise the caller's fallback. The task list falls back on the date being listed, the event
// list on the event's own start.
XDatum OccurrenceOr(const OmbraObject& o, XDatum otherwise)
{
    const OmbraWiederkehrend* w = o.GetWiederkehrend();
    if (o.IsWiederkehrend() && w && w->GetSetDatumW().IsValid())
        return w->GetSetDatumW();
    return otherwise;
}

}   // namespace

// Appends one table: a head row, a row for each task that passes the engine's show test, and a
// last row that opens a new task. The engine is left changed afterwards: its current user, its
// shown marks and its date stay as set here.
void WriteTaskList(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out)
{
    const daypage::ListTag tag = daypage::ParseListTag(parameter, true);
    if (engine.GetBenutzer(state.ActCal))
        engine.SetAktBenutzer(state.ActCal);
    // Has to precede NthShown, which receives the engine but not ShowCals and so depends on what
    // is marked here.
    daypage::MarkShown(engine, state.ShowCals);
    const OmbraBenutzer* selected = nullptr;
    // A positive selector narrows the list to one shown calendar; if NthShown finds none, out
    // stays untouched, without even an empty table. Zero or a negative selector leaves selected
    // null, which means all shown calendars throughout this function.
    if (tag.selector > 0) {
        selected = daypage::NthShown(engine, tag.selector);
        if (!selected)
            return;
    }
    const XDatum date = tag.hasModifier ? daypage::ModifiedDate(state.CurrentDate, tag.modifier) : state.CurrentDate;
    // Neither GetAufgaben nor IsToShowAufgabe is given a date, so the date must be set in the
    // engine before they run.
    engine.SetDatum(date);

    std::string title;
    // The leading space parts the calendar's name from the heading text. For all calendars the
    // title stays empty.
    if (selected) {
        title = " ";
        daypage::AppendEscaped(title, selected->GetText());
    }
    Appendf(out,
            "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%%\"> <tr>  <td align=\"center\" "
            "valign=\"middle\" width=\"30\" height=\"21\" bgcolor=#C0C0C0 style=\"%s\"><img border=\"0\" "
            "src=\"donehead.gif\" width=\"7\" height=\"7\"></td>  <td bgcolor=#C0C0C0 style=\"border-bottom-width:1; "
            "border-bottom-style:solid; border-bottom-color:#000080\"><img src=\"pixtrans.gif\" height=\"1\" "
            "width=\"10\"><span style=\"Font-Size:14px; Font-Family:Arial,Helvetica; color:#000080\">%s%s</span></td> "
            "</tr>",
            BorderRightBottom, DayPageText(305), title.c_str());

    const KalAufgabeList tasks = engine.GetAufgaben(state.ShowEndedCompleted);
    // DoneTasks decides how completed tasks appear: 2 passes 0 to the show test, 1 gives a grey
    // cell and 0 strikes the text through. The last two are applied further down.
    const int showDone = state.DoneTasks != 2 ? 1 : 0;
    for (const auto& t : tasks) {
        if (!t)
            continue;
        // With one calendar selected the task is tested against that calendar, otherwise against
        // the engine's own marks.
        if (selected ? !engine.IsToShowAufgabe(t.get(), selected, showDone)
                     : !engine.IsToShowAufgabe(t.get(), showDone))
            continue;
        // A recurring task links to its stored occurrence; another task has no such date and takes
        // the listed one.
        const XDatum linkDate = OccurrenceOr(*t, date);
        const int32_t kal = selected ? selected->GetId() : engine.GetBenutzerAufgabe(t.get());
        std::string link;
        // Day and month are padded to two digits and the year to four, in the order day, month,
        // year: day 5 of month 3 starts as "05.03.". The finished link is used twice per row, in
        // the onclick handler and in the anchor.
        Appendf(link, "EditAufgabe.add?AufgabeId=%d&KalId=%d&AufgabeDate=%02d.%02d.%04d&JumpTo=%s", int(t->GetId()),
                int(kal), linkDate.GetDay(), linkDate.GetMonth(), linkDate.GetYear(), tag.url.c_str());
        const String colour = HtmlColor(uint32_t(selected ? selected->GetFarbe() : engine.GetColorAufgabe(t.get())));
        const bool done = t->GetErledigt() != 0;
        const std::string cell = done && state.DoneTasks == 1 ? "#808080" : colour.GetS();
        Appendf(out,
                " <tr>  <td onclick=\"window.open('%s','_top');\" height=\"21\" align=\"center\" valign=\"middle\" "
                "style=\"%s\" bgcolor=\"%s\"><a href=\"%s\"><img border=\"0\" src=\"%s\" width=\"13\" "
                "height=\"11\"></a></td>",
                link.c_str(), BorderRightBottom, cell.c_str(), link.c_str(), done ? "done.gif" : "notdone.gif");
        // Task types lack the "Bold" entry that event types have at 1, so they are shifted to the
        // event numbering HtmlObjectSymbols also receives: 0 stays 0, task type 1 (Information)
        // becomes 2, and 4 (Stop) becomes 5.
        const int type = t->GetTyp() > 0 ? t->GetTyp() + 1 : 0;
        const String symbols = HtmlObjectSymbols(daypage::ObjectFacts(*t), engine.GetBenutzerAufgabe(t.get()),
                                                 state.TaskBitm, type, t->GetPrioritaet());
        const bool strike = done && state.DoneTasks == 0;
        std::string text;
        daypage::AppendEscaped(text, t->GetText());
        // The due background needs both a nonzero ShowEndedCompleted and a task the engine reports
        // as due. The text was escaped into its own string and is passed as %s, so a percent sign
        // in it is printed as it is.
        Appendf(out,
                "  <td onclick=\"window.open('%s','_top');\" height=\"21\" style=\"border-bottom-width:1; "
                "border-bottom-style:solid; border-bottom-color:#000080\" bgcolor=\"%s\"%s><table border=\"0\" "
                "cellpadding=\"0\" cellspacing=\"0\"><tr><td width=\"10\"><img src=\"pixtrans.gif\" height=\"1\" "
                "width=\"10\"></td><td><a href=\"%s\"><span style=\"Font-Size:14px; Font-Family:Arial,Helvetica; "
                "color:#000000\">%s%s%s%s</span></a></td></tr></table></td> </tr>",
                link.c_str(), cell.c_str(),
                state.ShowEndedCompleted != 0 && engine.IsDue(t.get()) ? "background=\"Due.gif\"" : "", link.c_str(),
                symbols.GetS(), strike ? "<strike>" : "", text.c_str(), strike ? "</strike>" : "");
    }

    // A new task goes to the selected calendar, or to the current one when all are listed. This
    // row also closes the table, so it is written even if no task was shown.
    const int32_t newKal = selected ? selected->GetId() : state.ActCal;
    Appendf(out,
            " <tr>  <td onclick=\"window.open('CreateNewAufgabe.add?KalId=%d&JumpTo=%s','_top');\" align=\"center\" "
            "valign=\"middle\" style=\"%s\" bgcolor=\"#FFFFFF\"><img border=\"0\" src=\"notdone.gif\" width=\"13\" "
            "height=\"11\"></td>  <td onclick=\"window.open('CreateNewAufgabe.add?KalId=%d&JumpTo=%s','_top');\" "
            "height=\"21\" style=\"border-bottom-width:1; border-bottom-style:solid; border-bottom-color:#000080\" "
            "bgcolor=\"#FFFFFF\"><img src=\"pixtrans.gif\" height=\"21\" width=\"10\"></td> </tr></table>",
            int(newKal), tag.url.c_str(), BorderRightBottom, int(newKal), tag.url.c_str());
}

// Works like WriteTaskList, but fetches its entries by date, accepts a negative selector for the
// current calendar and has no head row. It leaves the same engine settings changed.
void WriteEventList(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out)
{
    const daypage::ListTag tag = daypage::ParseListTag(parameter, true);
    if (engine.GetBenutzer(state.ActCal))
        engine.SetAktBenutzer(state.ActCal);
    daypage::MarkShown(engine, state.ShowCals);
    const OmbraBenutzer* selected = nullptr;
    // Selector 0, and a negative one while ActCal is 0, match neither branch and list all shown
    // calendars.
    if (tag.selector > 0) {
        selected = daypage::NthShown(engine, tag.selector);
        if (!selected)
            return;
    } else if (tag.selector < 0 && state.ActCal != 0) {
        // The current calendar; one the login may not see (or the engine does not know) lists
        // nothing.
        selected = engine.GetBenutzer(state.ActCal);
        // Returning here comes before the table is opened, so out receives nothing at all.
        if (!DayPageCalendarVisible(engine, selected))
            return;
    }
    const XDatum date = tag.hasModifier ? daypage::ModifiedDate(state.CurrentDate, tag.modifier) : state.CurrentDate;
    engine.SetDatum(date);

    // Plain appending, not Appendf, so the percent sign is written once here and not doubled.
    out += "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\">";
    const KalEreignisList events = engine.GetEreignisse(date);
    const int showDone = state.DoneEvents != 2 ? 1 : 0;
    for (const auto& e : events) {
        // The null test must stay first, because the show test is handed the raw pointer.
        if (!e || !engine.IsToShowEreignis(e.get(), showDone))
            continue;
        // The show test above doesn't know the selected calendar. An event must therefore also
        // carry that calendar's id and pass SeesIn for it, or events of other shown calendars
        // would slip into this list.
        if (selected && !(e->GetIdList().IsIdIn(selected->GetId()) && daypage::SeesIn(engine, *e, selected->GetId())))
            continue;
        // The fallback is the event's start, not the listed date: an event seen on its third day
        // still links to its first.
        const XDatum linkDate = OccurrenceOr(*e, e->GetVon());
        const int32_t kal = selected ? selected->GetId() : engine.GetBenutzerEreignis(e.get());
        std::string link;
        Appendf(link, "EditEreignis.add?EreignisId=%d&KalId=%d&EreignisDate=%02d.%02d.%04d&JumpTo=%s", int(e->GetId()),
                int(kal), linkDate.GetDay(), linkDate.GetMonth(), linkDate.GetYear(), tag.url.c_str());
        const String colour = HtmlColor(uint32_t(selected ? selected->GetFarbe() : engine.GetColorEreignis(e.get())));
        const bool done = e->GetErledigt() != 0;
        const std::string cell = done && state.DoneEvents == 1 ? "#808080" : colour.GetS();
        // Event types go in unshifted, unlike task types, and 0 stands where the task list passes
        // a priority.
        const String symbols = HtmlObjectSymbols(daypage::ObjectFacts(*e), engine.GetBenutzerEreignis(e.get()),
                                                 state.EventBitm, e->GetTyp(), 0);
        const bool strike = done && state.DoneEvents == 0;
        const bool bold = e->GetTyp() == 1;
        std::string text;
        daypage::AppendEscaped(text, e->GetText());
        // Tags close in reverse order of opening, so a bold, struck event gives
        // <b><strike>text</strike></b>.
        Appendf(out,
                " <tr>  <td onclick=\"window.open('%s','_top');\" height=\"21\" style=\"border-bottom-width:1; "
                "border-bottom-style:solid; border-bottom-color:#000080\" bgcolor=\"%s\"><table border=\"0\" "
                "cellpadding=\"0\" cellspacing=\"0\"><tr><td width=\"10\"><img src=\"pixtrans.gif\" height=\"1\" "
                "width=\"10\"></td><td><a href=\"%s\"><span style=\"Font-Size:14px; Font-Family:Arial,Helvetica; "
                "color:#000000\">%s%s%s%s%s%s</span></a></td></tr></table></td> </tr>",
                link.c_str(), cell.c_str(), link.c_str(), symbols.GetS(), bold ? "<b>" : "", strike ? "<strike>" : "",
                text.c_str(), strike ? "</strike>" : "", bold ? "</b>" : "");
    }
    // The link for a new event carries the listed date, with any modifier applied, and no calendar
    // id, unlike the link for a new task.
    Appendf(out,
            " <tr>  <td onclick=\"window.open('CreateNewEreignis.add?Date=%02d.%02d.%04d&JumpTo=%s','_top');\" "
            "height=\"21\" style=\"border-bottom-width:1; border-bottom-style:solid; border-bottom-color:#000080\" "
            "bgcolor=\"#FFFFFF\"><img src=\"pixtrans.gif\" height=\"21\" width=\"10\"></td> </tr></table>",
            date.GetDay(), date.GetMonth(), date.GetYear(), tag.url.c_str());
}

// Needs page.engine to be set, as it is dereferenced here. The list is built in a local string and
// handed over in one piece; the result is 1 even when nothing was written.
int HtmlTasks(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    std::string out;
    WriteTaskList(*page.engine, page.state, parameter, out);
    daypage::AppendTo(output, out);
    return 1;
}

// Same contract as HtmlTasks: page.engine must be set, and an empty list also returns 1.
int HtmlEvents(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    std::string out;
    WriteEventList(*page.engine, page.state, parameter, out);
    daypage::AppendTo(output, out);
    return 1;
}
