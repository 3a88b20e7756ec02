// Stand-ins that write nothing, for the generators and the form reader that other files of
// this folder provide. Remove a group when its files are part of the build.
#include "WebGenerators.h"

// The day page and the options form.
int HtmlCalendar(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlTasks(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlEvents(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlAppointments(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlOptionsForm(WebPageContext&, const char*, OutputBuffer*) { return 1; }

// The edit forms and the search forms.
int HtmlEditTerminForm(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlEditEreignisForm(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlEditAufgabeForm(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlSearchForm(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlSearchResult(WebPageContext&, const char*, OutputBuffer*) { return 1; }
int HtmlSearchFreeForm(WebPageContext&, const char*, OutputBuffer*) { return 1; }

// The form fields of the edited object.
void FormToObject(WebSessionState&, IServerRequest*, OmbraKalender&) {}
