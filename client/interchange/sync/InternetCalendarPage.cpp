// Page 198's portable rules: see the header.
#include "InternetCalendarPage.h"

#include <string>

// Turns a partner's stored connection text into the page's values and back, and accepts new values
// only after a real connection with them succeeds. Loading begins with the defaults of the state,
// so a null or empty field returns them untouched. Storing writes the text before the attempt, so
// after a failure the field already holds the new text.
InternetPageState InternetPageLoad(const char* field6)
{
    InternetPageState s;
    std::string text = field6 ? field6 : "";
    if (text.empty())
        return s;
    size_t hash = text.find('#');
    if (hash == std::string::npos) {
        s.address = text.substr(0, InternetPageTextLimit);
        s.tls = 0;
        s.certificateCheck = 0;
        return s;
    }
    InternetConnection c = ParseInternetConnection(text.c_str());
    // The shorter limit wins: in "host:80#" followed by more text the "#" stands at 7, so
    // "host:80" is kept.
    s.address = text.substr(0, std::min<size_t>(hash, InternetPageTextLimit));
    s.tls = c.tls;
    s.certificateCheck = c.certificateCheck;
    s.strength = std::to_string(c.strength);
    s.keyExchange = std::to_string(c.keyExchange);
    return s;
}

int InternetPageStore(InternetCalendar& connection, const InternetPageState& state, String& field6, String& field11,
                      const InternetPageNote& note)
{
    std::string text =
        InternetConnectionString(state.address, state.tls, state.certificateCheck, state.strength, state.keyExchange);
    field6 = text.c_str();
    connection.Close();
    String error = connection.Open(text.c_str());
    if (error.Length()) {
        if (note)
            note(error.GetS(), InternetPageNoteCaption);
        return 0;
    }
    field11 = connection.GetUniqueId();
    connection.Close();
    return 1;
}
