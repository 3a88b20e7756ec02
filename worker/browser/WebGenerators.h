#pragma once
// The page generators behind the template tags of the browser interface, and the table that
// puts them behind KalWebServer::ReplaceTag.
//
// Keywords are compared in this order, each without regard to case over its own length; the
// first match wins and the rest of the tag is the generator's parameter:
//   CurrentDate, Calendar, Tasks, Events, Appointments, ProcessFormParameters, EditTerminForm,
//   EditEreignisForm, EditAufgabeForm, EditErrorText, SearchInfoText, OptionsForm, SearchForm,
//   SearchResult, SearchFreeForm.
// Every generator runs in the frame of WebTagFrame.cpp (see WebPageContext.h). Without a
// logged-in state the frame writes the "no longer logged in" notice instead (nothing for
// CurrentDate and ProcessFormParameters). ProcessFormParameters and SearchResult change the
// state (the edited object; the search's running position) and run under the state's
// exclusive lock; every other generator reads under the shared lock.
#include "WebPageContext.h"
#include "XDatum.h"

#include <string>

class IServerRequest;
class KalWebServer;
class OmbraKalender;
class WebSessionState;

// The generators of the day page, the edit forms, the options form and the searches.
int HtmlCalendar(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlTasks(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlEvents(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlAppointments(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlEditTerminForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlEditEreignisForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlEditAufgabeForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlOptionsForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlSearchForm(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlSearchResult(WebPageContext& page, const char* parameter, OutputBuffer* output);
int HtmlSearchFreeForm(WebPageContext& page, const char* parameter, OutputBuffer* output);

// Moves the request's form fields into the state's EditObject (may set EditErrorText and
// ObjectPage); the engine's current login is the state's. The caller holds the state's lock
// exclusively.
void FormToObject(WebSessionState& state, IServerRequest* request, OmbraKalender& engine);

// The four tags the dispatcher answers itself.
int WebTagCurrentDate(WebPageContext& page, const char* parameter, OutputBuffer* output);
int WebTagProcessFormParameters(WebPageContext& page, const char* parameter, OutputBuffer* output);
int WebTagEditErrorText(WebPageContext& page, const char* parameter, OutputBuffer* output);
int WebTagSearchInfoText(WebPageContext& page, const char* parameter, OutputBuffer* output);

// The date that "CurrentDate" followed by `modifier` shows, from `date`: a weekday of the
// same week (Monday first) by its first three letters, else the signed number of days.
XDatum CurrentDateModified(XDatum date, const char* modifier);

// Adds the 15 keywords to server.tags, in their order.
void InstallWebTags(KalWebServer& server);

// The "no longer logged in" notice for a server whose login page is `loginPage`.
std::string WebNotLoggedInText(const std::string& loginPage);
