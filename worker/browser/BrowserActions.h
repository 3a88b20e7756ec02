#pragma once
// The browser interface's form actions of the login, the date, the view settings and the
// searches, in the ".add" dispatcher's slots:
//   /dologin.add        Name, Pwd, SuccessLogin, InvalidLogin
//   /dologout.add       JumpTo
//   /changedate.add     ChangeDate, JumpTo
//   /setsettings.add    the options form's fields, JumpTo
//   /search.add         the search form's fields, JumpTo
//   /searchfree.add     the free-time form's fields, JumpTo
//   /searchfreecont.add JumpTo
// Each ends with a redirect to its url parameter, or to "/NoUrlGivenFor<parameter>.htm"
// when the parameter is missing or empty, except a refused login, which is answered with the
// page "InvalidLogin" names (a file or template of the content folder; an ".add" url there
// is not run: the answer is "/NoUrlGivenForInvalidLogin.htm").
//
// Every one of these actions changes the session, so each refuses (403, nothing changed) a
// request whose Origin or Referer names another host than its Host: a page of another site
// cannot log a browser in, out, or change its settings. A request without either (a typed
// url, a client that sends neither) is taken.
//
// The actions change the session's state under its exclusive lock. Failed logins are slowed
// by the same LoginThrottle as the client interface's login (one count per client address for
// both ways in); a good login gets a new session number and key (RenewSession).
#include "AddDispatcher.h"
#include "WebSessionState.h"

#include <string>

class OmbraKalender;

void InstallBrowserActions(AddDispatcher& dispatcher, KalWebServer& server);

// "/changedate.add": moves `date` as the ChangeDate value says; false (date unchanged) for a
// value that changes nothing.
bool ChangeWebDate(XDatum& date, const char* value);

// The stored symbol letters: "A" 1, "E" 2, "S" 4, "N" 8, "P" 16, other characters nothing;
// and back, in the order A, E, N, S, P, or "-" when none of the bits 1 to 16 is set.
int32_t SymbolMaskFromLetters(const char* letters);
std::string SymbolLettersFromMask(int32_t mask);

// The grid step of an allowed step, else 30; the day start and end lowered to the step, the
// end after the start and within the day.
int32_t AllowedStep(int32_t step);
void FitDayToStep(int32_t& start, int32_t& end, int32_t step);

// The state a new browser login starts with: today, the login's view settings as stored,
// the current and shown calendars (see WebSessionState.h). The engine's calendar data is
// read inside a reading sub-transaction.
void FillStateAtLogin(WebSessionState& state, OmbraKalender& engine, std::unique_ptr<SessionLogin> login);
