/*
 * Turns calendar objects into the text cells of the result lists and reads the hidden cells back.
 * ResultColumnsOf fixes the column order, and the row builders must fill their cells in that same
 * order. The flags cell carries an object's state as one character per position, which
 * ResultRowIcons later maps to bitmaps without needing the object. The key cell carries the id,
 * date and linked calendar number, which ParseResultRowKey recovers. Both row builders share the
 * date, range, flags and key helpers, so an object gets the same hidden cells in either list.
 */
#include "ResultRows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DateTimeTexts.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraObject.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"
#include "ResultTexts.h"
#include "SysGridProtocol.h"

const char* const kResultTickHeader = "\x02";

namespace {

// The three class tests accept the single and the recurring type alike, and they guard the
// static_casts made further down.
bool IsAppointment(const OmbraObject& o)
{
    return o.GetKalObjectType() == KalObjectTermin || o.GetKalObjectType() == KalObjectTerminW;
}
bool IsEvent(const OmbraObject& o)
{
    return o.GetKalObjectType() == KalObjectEreignis || o.GetKalObjectType() == KalObjectEreignisW;
}
bool IsTask(const OmbraObject& o)
{
    return o.GetKalObjectType() == KalObjectAufgabe || o.GetKalObjectType() == KalObjectAufgabeW;
}

// An object without a series yields a default XDatum.
XDatum Occurrence(const OmbraObject& o)
{
    const OmbraWiederkehrend* series = o.GetWiederkehrend();
    return series ? series->GetSetDatumW() : XDatum();
}

std::string Text(const String& s)
{
    return s.GetS() ? s.GetS() : "";
}

int TypeDigit(const OmbraObject& o)
{
    if (IsAppointment(o))
        return static_cast<const OmbraTermin&>(o).GetTyp();
    if (IsEvent(o))
        return static_cast<const OmbraEreignis&>(o).GetTyp();
    if (IsTask(o)) {
        // Task types above 0 move up by one so that one switch in ResultRowIcons serves every
        // class: task type 1 gives digit 2, the same as an appointment of type 2.
        int t = static_cast<const OmbraAufgabe&>(o).GetTyp();
        return t == 0 ? 0 : t + 1;
    }
    return 0;
}

char ConfirmationDigit(const OmbraObject& o)
{
    // The first match wins, so the order of the tests is the order of precedence: a list that
    // meets the first one gives '1' whatever its other marks are.
    const OmbraBenIdList& list = o.GetIdList();
    if (list.HasAnyAsk(3))
        return '1';
    if (list.HasAllAsk(2))
        return '2';
    if (list.HasAnyAsk(-1))
        return '3';
    return '0';
}

XDatum AppointmentDate(const OmbraTermin& t)
{
    return t.GetWiederkehrend() ? Occurrence(t) : t.GetDatum();
}
XDatum EventDate(const OmbraEreignis& e)
{
    return e.GetWiederkehrend() ? Occurrence(e) : e.GetVon();
}

long EventDays(const OmbraEreignis& e)
{
    // In a recurring event the last-day field holds a length and is returned as it is. For a
    // single event both ends count: the 10th to the 12th gives 2 + 1 = 3 days.
    if (e.GetWiederkehrend())
        return long(e.GetBis().GetValue());
    return long(e.GetBis() - e.GetVon()) + 1;
}

// PrintPage looks for the "X" at index 1, so the mark has to stay exactly one character long.
std::string DoneMark(const OmbraAufgabe& task)
{
    return std::string(1, sysgrid::kCheckMark) + (task.GetErledigt() ? "X" : " ");
}

}   // namespace

ResultColumns ResultColumnsOf(int32_t kind)
{
    ResultColumns c;
    switch (kind) {
    case kResultAppointments:
    case kResultOverlapping:
        c.shown = {{IDS_RESULT_DATE, 80}, {IDS_RESULT_BEGIN, 50}, {IDS_RESULT_END, 50}, {IDS_RESULT_APPOINTMENT, 280}};
        break;
    case kResultEvents: c.shown = {{IDS_RESULT_EVENT_DATE, 80}, {IDS_RESULT_DAYS, 50}, {IDS_RESULT_EVENT, 330}}; break;
    case kResultTasks: c.shown = {{0, 20}, {IDS_RESULT_TASK_DATE, 160}, {IDS_RESULT_TASK, 280}}; break;
    case kResultConfirmations:
        // Here the text comes first and a kind cell comes last, so the indexes are set by hand and
        // the general rule below is skipped.
        c.shown = {{IDS_CONFIRM_TEXT, 340}, {IDS_CONFIRM_DATETIME, 140}};
        c.textColumn = 0;
        c.flagsColumn = 2;
        c.keyColumn = 3;
        c.kindColumn = 4;
        c.cellColumns = 5;
        return c;
    default: return c;
    }
    // The hidden cells follow the shown ones directly. For appointments n is 4, so the text is
    // column 3, flags 4 and key 5, with 6 columns in all.
    const int n = int(c.shown.size());
    c.textColumn = n - 1;
    c.flagsColumn = n;
    c.keyColumn = n + 1;
    c.cellColumns = n + 2;
    return c;
}

std::string ResultRowFlagsOf(const OmbraObject& hit)
{
    std::string flags(7, '0');
    // The remainder keeps the type to one character, so the later positions do not shift.
    flags[0] = char('0' + (TypeDigit(hit) % 10));
    flags[1] = hit.GetMnr() > 0 ? '1' : '0';
    flags[2] = hit.GetErinnerung().GetValid() ? '1' : '0';
    flags[3] = hit.IsWiederkehrend() ? '1' : '0';
    flags[4] = hit.HasNotiz() ? '1' : '0';
    flags[5] = hit.GetPrivate() ? '1' : '0';
    flags[6] = ConfirmationDigit(hit);
    return flags;
}

XDatum ResultRowDateOf(const OmbraObject& hit)
{
    // The series test comes first because a recurring object is identified by its occurrence, not
    // by its own date fields.
    if (hit.IsWiederkehrend())
        return Occurrence(hit);
    if (IsAppointment(hit))
        return static_cast<const OmbraTermin&>(hit).GetDatum();
    if (IsEvent(hit))
        return static_cast<const OmbraEreignis&>(hit).GetVon();
    if (IsTask(hit)) {
        const auto& task = static_cast<const OmbraAufgabe&>(hit);
        if (task.GetVon().IsValid())
            return task.GetVon();
        if (task.GetBis().IsValid())
            return task.GetBis();
    }
    return XDatum();
}

std::string ResultRowKeyOf(const OmbraObject& hit)
{
    char key[64];
    // The recurring digit runs straight into the id: a recurring object 42 on day value 7300 with
    // linked number 5 gives "142x7300y5". A parser must therefore drop exactly one character
    // before the id.
    std::snprintf(key, sizeof key, "%s%dx%dy%d", hit.IsWiederkehrend() ? "1" : "0", int(hit.GetId()),
                  int(ResultRowDateOf(hit).GetValue()), int(hit.GetLinkedKalId()));
    return key;
}

std::string TaskRangeText(const OmbraObject& hit, const DateTimeTexts& texts)
{
    // The cast is unchecked, so the caller must have made sure that the hit is a task.
    const auto& task = static_cast<const OmbraAufgabe&>(hit);
    XDatum from = task.GetVon(), to = task.GetBis();
    if (task.GetWiederkehrend()) {
        from = Occurrence(task);
        // A recurring task's due field is a number of days, not a date: an occurrence on the 5th
        // with the value 3 ends on the 8th.
        to = from + int(task.GetBis().GetValue());
    }
    const bool hasFrom = from.IsValid(), hasTo = to.IsValid();
    std::string range;
    if (hasFrom)
        range += Text(texts.GetDatumText(from));
    // The dash appears with either end, so an open range still shows which side is missing; with
    // neither date the text stays empty.
    if (hasFrom || hasTo)
        range += "-";
    if (hasTo)
        range += Text(texts.GetDatumText(to));
    return range;
}

std::vector<std::string> ResultRowOf(int32_t searchFor, const OmbraObject& hit, const DateTimeTexts& texts)
{
    std::vector<std::string> row;
    if ((searchFor == kResultAppointments || searchFor == kResultOverlapping) && IsAppointment(hit)) {
        const auto& t = static_cast<const OmbraTermin&>(hit);
        row = {Text(texts.GetDatumText(AppointmentDate(t))), Text(texts.GetZeitText(t.GetVon())),
               Text(texts.GetZeitText(t.GetBis())), Text(t.GetText())};
    } else if (searchFor == kResultEvents && IsEvent(hit)) {
        const auto& e = static_cast<const OmbraEreignis&>(hit);
        char days[24];
        std::snprintf(days, sizeof days, "%ld", EventDays(e));
        row = {Text(texts.GetDatumText(EventDate(e))), days, Text(e.GetText())};
    } else if (searchFor == kResultTasks && IsTask(hit)) {
        const auto& task = static_cast<const OmbraAufgabe&>(hit);
        row = {DoneMark(task), TaskRangeText(hit, texts), Text(task.GetText())};
    } else {
        // A hit whose class does not fit the searched kind gives an empty row, without flags or
        // key.
        return row;
    }
    row.push_back(ResultRowFlagsOf(hit));
    row.push_back(ResultRowKeyOf(hit));
    return row;
}

std::vector<std::string> ConfirmationRowOf(const OmbraObject& hit, const DateTimeTexts& texts)
{
    std::string text, when;
    int kind = kRowKindTitle;
    if (IsAppointment(hit)) {
        const auto& t = static_cast<const OmbraTermin&>(hit);
        text = Text(t.GetText());
        when = Text(texts.GetDatumText(AppointmentDate(t))) + " " + Text(texts.GetZeitText(t.GetVon())) + "-" +
               Text(texts.GetZeitText(t.GetBis()));
        kind = kRowKindAppointment;
    } else if (IsEvent(hit)) {
        const auto& e = static_cast<const OmbraEreignis&>(hit);
        text = Text(e.GetText());
        when = Text(texts.GetDatumText(EventDate(e)));
        kind = kRowKindEvent;
    } else if (IsTask(hit)) {
        text = Text(static_cast<const OmbraAufgabe&>(hit).GetText());
        when = TaskRangeText(hit, texts);
        kind = kRowKindTask;
    } else {
        return {};
    }
    // The order matches the confirmation columns: text 0, date/time 1, flags 2, key 3, kind 4.
    return {text, when, ResultRowFlagsOf(hit), ResultRowKeyOf(hit), std::to_string(kind)};
}

ResultRowKey ParseResultRowKey(const std::string& key)
{
    ResultRowKey parsed;
    if (key.size() < 2)
        return parsed;
    // Skips the recurring digit. For "142x7300y5" strtol reads 42 and stops at the "x".
    const char* p = key.c_str() + 1;
    parsed.id = int32_t(std::strtol(p, nullptr, 10));
    const char* x = std::strchr(p, 'x');
    if (!x)
        return parsed;
    const char* y = std::strchr(x + 1, 'y');
    if (!y)
        return parsed;
    parsed.date.SetValue(uint32_t(std::strtoul(x + 1, nullptr, 10)));
    parsed.linkedKalId = int32_t(std::strtol(y + 1, nullptr, 10));
    // Set only once both separators were found. A key that fails earlier may already have its id
    // filled in, so callers must test valid before using the fields.
    parsed.valid = true;
    return parsed;
}

std::vector<ResultIcon> ResultRowIcons(const std::string& flags, bool selected)
{
    std::vector<ResultIcon> icons;
    // The highest position read below is 6, so a shorter string is turned away before any
    // indexing.
    if (flags.size() < 7)
        return icons;
    if (flags[1] == '1')
        icons.push_back({selected ? 142 : 114, 115});
    if (flags[2] == '1')
        icons.push_back({116, 117});
    if (flags[3] == '1')
        icons.push_back({selected ? 148 : 126, 127});
    if (flags[4] == '1')
        icons.push_back({selected ? 149 : 144, 145});
    // Digits 0 and 1 add no type icon. For example, the flags "3100000" give the member icon 114
    // and then the type icon 121 when not selected.
    switch (flags[0]) {
    case '2': icons.push_back({118, 119}); break;
    case '3': icons.push_back({121, 120}); break;
    case '4': icons.push_back({123, 122}); break;
    case '5': icons.push_back({140, 125}); break;
    default: break;
    }
    switch (flags[6]) {
    case '1': icons.push_back({181, 182}); break;
    case '2': icons.push_back({179, 180}); break;
    case '3': icons.push_back({171, 170}); break;
    default: break;
    }
    if (flags[5] == '1')
        icons.push_back({199, 200});
    return icons;
}

ResultIconLayout ResultIconLayoutOf(int iconCount, int cellHeight)
{
    ResultIconLayout layout;
    layout.rows = cellHeight / 16;
    // At least one row keeps the division below from dividing by zero in a cell lower than 16
    // pixels.
    if (layout.rows < 1)
        layout.rows = 1;
    if (iconCount <= 0)
        return layout;
    // Rounds up: 5 icons in a cell 40 high stand in 2 rows and 3 columns, which moves the text by
    // 3 x 16 + 1 = 49.
    layout.columns = iconCount / layout.rows + (iconCount % layout.rows ? 1 : 0);
    layout.textOffset = layout.columns * 16 + 1;
    return layout;
}
