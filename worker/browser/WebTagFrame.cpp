// KalWebServer's template tags: the table of keywords, the frame every generator runs in and
// the four tags the dispatcher answers itself.
#include "BrowserTexts.h"
#include "DataBase.h"
#include "HtmlHelpers.h"
#include "KalWebServer.h"
#include "OmbraKalender.h"
#include "WebGenerators.h"
#include "WebSessionState.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

enum class StateLock { Shared, Exclusive };

struct TagEntry {
    const char* keyword;
    WebGenerator generator;
    StateLock lock;
    bool noticeWithoutState;   // without a state: the notice (true) or nothing
};

// In the order in which a tag is compared with them.
const TagEntry TagTable[] = {
    {"CurrentDate", WebTagCurrentDate, StateLock::Shared, false},
    {"Calendar", HtmlCalendar, StateLock::Shared, true},
    {"Tasks", HtmlTasks, StateLock::Shared, true},
    {"Events", HtmlEvents, StateLock::Shared, true},
    {"Appointments", HtmlAppointments, StateLock::Shared, true},
    {"ProcessFormParameters", WebTagProcessFormParameters, StateLock::Exclusive, false},
    {"EditTerminForm", HtmlEditTerminForm, StateLock::Shared, true},
    {"EditEreignisForm", HtmlEditEreignisForm, StateLock::Shared, true},
    {"EditAufgabeForm", HtmlEditAufgabeForm, StateLock::Shared, true},
    {"EditErrorText", WebTagEditErrorText, StateLock::Shared, true},
    {"SearchInfoText", WebTagSearchInfoText, StateLock::Shared, true},
    {"OptionsForm", HtmlOptionsForm, StateLock::Shared, true},
    {"SearchForm", HtmlSearchForm, StateLock::Shared, true},
    {"SearchResult", HtmlSearchResult, StateLock::Exclusive, true},
    {"SearchFreeForm", HtmlSearchFreeForm, StateLock::Shared, true},
};

// The frame: session and state, the state's lock, the thread's database registration and a
// pooled engine with the state's login; everything given back in reverse order.
int RunTag(KalWebServer& server, const TagEntry& entry, const char* parameter, IServerConnection* connection,
           IServerRequest* request, OutputBuffer* output)
{
    IServerSession* session = server.GetSession(connection, request);
    auto* state = dynamic_cast<WebSessionState*>(server.GetSessionValue(session, WebSessionStateName));
    if (!state) {
        if (entry.noticeWithoutState)
            output->Append(WebNotLoggedInText(server.loginPage).c_str());
        server.ReleaseSession(session);
        return 1;
    }
    {
        std::unique_lock<std::shared_mutex> exclusive(state->lock, std::defer_lock);
        std::shared_lock<std::shared_mutex> shared(state->lock, std::defer_lock);
        if (entry.lock == StateLock::Exclusive)
            exclusive.lock();
        else
            shared.lock();
        DataBase::ThreadStart();
        int slot = server.AcquireKalender();
        if (slot >= 0) {
            OmbraKalender* engine = server.GetKalender(slot);
            engine->SetAktLogin(state->Login.get());
            WebPageContext page{engine, *state, connection, request, &server};
            entry.generator(page, parameter, output);
            // The next request on this engine starts without this session's login.
            engine->SetAktLogin(nullptr);
            server.ReleaseKalender(slot);
        }
        DataBase::ThreadEnd();
    }
    server.ReleaseSession(session);
    return 1;
}

void AppendEscaped(OutputBuffer* output, const String& text, int keepBr)
{
    String escaped = HtmlEscape(text, keepBr);
    output->Append(escaped.GetS(), size_t(escaped.Length()));
}

}   // namespace

std::string WebNotLoggedInText(const std::string& loginPage)
{
    if (loginPage.empty())
        return BrowserText(205);
    std::string text = BrowserText(204);
    size_t at = text.find("%s");
    text.replace(at, 2, HtmlEscape(loginPage.c_str(), 0).GetS());
    return text;
}

void InstallWebTags(KalWebServer& server)
{
    KalWebServer* s = &server;
    for (const TagEntry& entry : TagTable) {
        const TagEntry* e = &entry;
        size_t length = std::strlen(entry.keyword);
        server.tags.Add(entry.keyword, [s, e, length](const char* tag, IServerConnection* connection,
                                                      IServerRequest* request, OutputBuffer* output) {
            return RunTag(*s, *e, tag + length, connection, request, output);
        });
    }
}

XDatum CurrentDateModified(XDatum date, const char* modifier)
{
    static const char* const days[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    for (int d = 0; d < 7; ++d) {
        bool same = true;
        for (int i = 0; i < 3 && same; ++i)
            same = std::toupper(static_cast<unsigned char>(modifier[i])) == days[d][i];
        if (same)
            return date - date.GetDayOfWeek() + d;
    }
    long n = std::strtol(modifier, nullptr, 10);
    // A number beyond any calendar date shows the date itself.
    if (n > 3660000 || n < -3660000)
        n = 0;
    return date + int(n);
}

int WebTagCurrentDate(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    XDatum date = CurrentDateModified(page.state.CurrentDate, parameter);
    char text[200];
    std::snprintf(text, sizeof text, "%s %d %s %d %s %d", date.GetWeekDayName(), date.GetDay(), date.GetMonthName(),
                  date.GetYear(), BrowserText(306), date.GetWeekOfYear());
    output->Append(text);
    String holiday = page.engine->GetFeierTagName(date, page.state.Zone, page.state.Bundesland);
    if (holiday.Length() > 0) {
        output->Append(" ");
        AppendEscaped(output, holiday, 0);
    }
    return 1;
}

int WebTagProcessFormParameters(WebPageContext& page, const char*, OutputBuffer*)
{
    FormToObject(page.state, page.request, *page.engine);
    return 1;
}

int WebTagEditErrorText(WebPageContext& page, const char*, OutputBuffer* output)
{
    AppendEscaped(output, page.state.EditErrorText, 1);
    return 1;
}

int WebTagSearchInfoText(WebPageContext& page, const char*, OutputBuffer* output)
{
    AppendEscaped(output, page.state.SearchInfoText, 0);
    return 1;
}
