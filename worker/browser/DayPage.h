#pragma once
// The generators of the day page and of the view options form:
//   "Calendar"      HtmlCalendar      the month navigator (month offset -12 to 12)
//   "Tasks"         HtmlTasks         the task list ("#url#", calendar selector, "/" date)
//   "Events"        HtmlEvents        the event list (the same parameters)
//   "Appointments"  HtmlAppointments  the appointment grid (the same parameters)
//   "OptionsForm"   HtmlOptionsForm   the form "OptionsEdit" ("#cancel#ok action#")
// Each runs in the frame of WebPageContext.h and appends its HTML whole, whatever its length.
//
// Calendars: a column, list or option shows only calendars of this installation (no server
// name) on which the login holds some right (or every one for an administrator); what the
// login may not see of an object stays hidden (the engine's visibility rules).
#include "DayGrid.h"
#include "WebPageContext.h"
#include "XDatum.h"

#include <string>

class OmbraKalender;
class OmbraBenutzer;
class WebSessionState;

int HtmlCalendar(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlTasks(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlEvents(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlAppointments(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlOptionsForm(WebPageContext& page, const char* parameter, OutputBuffer* output);

// The writers behind them, on an engine whose current login is the state's; `parameter` is
// the tag text after the keyword, `today` the local date.
void WriteMonthNavigator(OmbraKalender& engine, const WebSessionState& state, const char* parameter, XDatum today,
                         std::string& out);
void WriteTaskList(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out);
void WriteEventList(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out);
void WriteAppointmentGrid(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out);
void WriteOptionsForm(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out);

// The end of the day as the options form shows it: minutes 1440 give "24:00" (which the
// form's reader takes back as 1440); other minutes HtmlTime's 12-hour text.
std::string OptionsFormTime(int minutes);

// A calendar the day page may show to the engine's current login: one of this installation
// on which the login holds some right, or any of them for an administrator.
bool DayPageCalendarVisible(const OmbraKalender& engine, const OmbraBenutzer* calendar);
