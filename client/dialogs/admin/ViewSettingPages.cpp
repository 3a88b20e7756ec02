/*
 * Describes four settings pages as constant tables and moves values between such a page and its
 * settings by walking the table from top to bottom. Loading fetches each value by its key and
 * hands it to LoadControl, which shows it according to the control's kind. Applying runs the other
 * way through TakeControl, which also receives the stored value so that a control without a usable
 * choice can give it back. Nothing is kept between the two calls; the controls themselves hold the
 * edited state.
 */
#include "ViewSettingPages.h"

#include <initializer_list>
#include <iterator>

#include "SmallDialogValues.h"
#include "UserDialogTexts.h"

namespace {

using K = ViewControlKind;

ViewControl Flag(int id, const char* key)
{
    return {K::Flag, id, key};
}
// Without explicit bounds the whole int32_t range applies, so the clamp in TakeControl changes
// nothing.
ViewControl Number(int id, const char* key, int32_t min = INT32_MIN, int32_t max = INT32_MAX)
{
    return {K::Number, id, key, min, max};
}
// Takes one to four ids: the first is also the control's id, and radios has four places. Button i
// stands for firstValue + i, so the order of the ids decides the stored values.
ViewControl Radio(const char* key, std::initializer_list<int> ids, int32_t firstValue = 0)
{
    // The places of radios not filled below stay 0, which RadioCount reads as the end.
    ViewControl control{K::Radio, *ids.begin(), key};
    int i = 0;
    for (int id : ids)
        control.radios[i++] = id;
    control.firstValue = firstValue;
    return control;
}

const ViewControl kDayPage[] = {
    Number(101, "TagAktualisierenSek"),  {K::Minutes, 1060, "TagEintragMinuten"},
    Number(102, "TagEntrySize", 8),      {K::StartMinute, 1085, "TagStartAt"},
    Flag(1094, "TagSicherheitMaus"),     Flag(1096, "TagSicherheitLoeschen"),
    Flag(1099, "TagSicherheitTastatur"), Flag(1095, "TagGraueTrennlinien"),
    Flag(1097, "TagRahmenUmTermin"),     Flag(1098, "TagDoubleProperty"),
    Flag(1065, "TagShowAlarm"),          Flag(1066, "TagShowWied"),
    Flag(1088, "TagShowNotiz"),          Flag(1089, "TagShowAsk"),
    Flag(1090, "TagShowPrivat"),         Radio("TagErledigtDisplay", {1003, 1004, 1005}),
};

const ViewControl kWeekPage[] = {
    Number(101, "WochAktualisierenSek"),   {K::Minutes, 1060, "WochEintragMinuten"},
    Number(102, "WochEntrySize", 4),       Number(103, "WochEreignisZeilen", 1),
    {K::StartMinute, 1085, "WochStartAt"}, Radio("WochAnsichtZeile1", {1011, 1012}),
    Flag(1094, "WochSicherheitMaus"),      Flag(1096, "WochSicherheitLoeschen"),
    Flag(1099, "WochSicherheitTastatur"),  Flag(1095, "WochGraueTrennlinien"),
    Flag(1097, "WochRahmenUmTermin"),      Flag(1098, "WochDoubleProperty"),
    Flag(1065, "WochShowAlarm"),           Flag(1066, "WochShowWied"),
    Flag(1088, "WochShowNotiz"),           Flag(1089, "WochShowAsk"),
    Flag(1090, "WochShowPrivat"),          Radio("WochErledigtDisplay", {1003, 1004, 1005}),
};

// Ids have a meaning only within their page: 1099 is the keyboard setting on the day and week
// pages, but here that is 1100 and 1099 edits another setting.
const ViewControl kTaskPage[] = {
    Flag(1089, "AufShowAsk"),
    Flag(1065, "AufShowAlarm"),
    Flag(1066, "AufShowWied"),
    Flag(1088, "AufShowNotiz"),
    Flag(1090, "AufShowPrivat"),
    Flag(1123, "AufShowPrioritaet"),
    Flag(1096, "AufSicherheitLoeschen"),
    Flag(1100, "AufSicherheitTastatur"),
    Flag(1098, "AufDoubleProperty"),
    Flag(1099, "AufShowEndedIfNotErledigt"),
    Number(1082, "AufFontHeight", 4),
    Radio("AufErledigtDisplay", {1003, 1004, 1005, 1006}),
    Number(101, "VollAufAktualisierenSek"),
    Number(102, "VollAufSpalten", 1, 20),
    Number(103, "VollAufZeilen", 1, 20),
};

// The group counts from 1, so its buttons 1011, 1014 and 1116 store 1, 2 and 3.
const ViewControl kCalendarPage[] = {
    Flag(1068, "DayTabShowEreignis"),
    Flag(1025, "DayTabShowTermin"),
    Radio("DayTabShowMode", {1011, 1014, 1116}, 1),
};

int RadioCount(const ViewControl& control)
{
    // A group of four has no closing 0, so the bound of 4 must be tested before the array is read.
    int count = 0;
    while (count < 4 && control.radios[count])
        ++count;
    return count;
}

void LoadControl(const ViewControl& control, ViewPageControls& controls, int32_t value)
{
    switch (control.kind) {
    case K::Flag: controls.SetTicked(control.id, value != 0); break;
    case K::Number: controls.SetText(control.id, std::to_string(value)); break;
    case K::Minutes: controls.SetMinutesList(control.id, MinutesEntry(value)); break;
    case K::StartMinute: controls.SetTimeMinutes(control.id, value); break;
    case K::Radio: {
        // Comparing first keeps the subtraction from overflowing. With firstValue 1, a stored 0
        // shows button 0, a 3 shows button 2, and a 4 gives 3, which matches no button.
        const int shown = value < control.firstValue ? 0 : int(value - control.firstValue);
        for (int i = 0; i < RadioCount(control); ++i)
            controls.SetTicked(control.radios[i], i == shown);
        break;
    }
    }
}

int32_t TakeControl(const ViewControl& control, ViewPageControls& controls, int32_t stored)
{
    switch (control.kind) {
    case K::Flag: return controls.Ticked(control.id) ? 1 : 0;
    case K::Number: {
        // At most 99 characters are read. An empty edit gives 0, which TagEntrySize then raises to
        // 8; 25 in VollAufSpalten becomes 20.
        const int32_t value = ParseDayCount(controls.Text(control.id).substr(0, 99).c_str());
        return value < control.min ? control.min : (value > control.max ? control.max : value);
    }
    case K::Minutes: {
        // The range test also guards the index into kRowMinutes, as the selection is -1 while none
        // is chosen.
        const int entry = controls.MinutesSelection(control.id);
        return entry >= 0 && entry < 10 ? kRowMinutes[entry] : stored;
    }
    case K::StartMinute: return controls.TimeMinutes(control.id);
    case K::Radio:
        for (int i = 0; i < RadioCount(control); ++i)
            if (controls.Ticked(control.radios[i]))
                return control.firstValue + i;
        return stored;
    }
    return stored;
}

}   // namespace

// The counts come from the tables, so a row added to a table is loaded and stored without a change
// here.
const ViewPage kViewPages[4] = {
    {112, UserText::DayPage, 110, kDayPage, int(std::size(kDayPage))},
    {113, UserText::WeekPage, 111, kWeekPage, int(std::size(kWeekPage))},
    {115, UserText::TaskPage, 109, kTaskPage, int(std::size(kTaskPage))},
    {146, UserText::CalendarPage, 119, kCalendarPage, int(std::size(kCalendarPage))},
};

int MinutesEntry(int32_t minutes)
{
    // 30 gives entry 5; 45 is not in the list and gives -1, which LoadControl passes on as no
    // selection.
    for (int i = 0; i < 10; ++i)
        if (kRowMinutes[i] == minutes)
            return i;
    return -1;
}

void LoadViewPage(const ViewPage& page, ViewPageControls& controls, const ViewSettingAccess& values)
{
    for (int i = 0; i < page.count; ++i)
        LoadControl(page.controls[i], controls, values.get(page.controls[i].key));
}

void ApplyViewPage(const ViewPage& page, ViewPageControls& controls, const ViewSettingAccess& values)
{
    for (int i = 0; i < page.count; ++i) {
        const ViewControl& control = page.controls[i];
        // The old value is read before the new one is set because TakeControl may return it. Each
        // setting is written, changed or not.
        values.set(control.key, TakeControl(control, controls, values.get(control.key)));
    }
}
