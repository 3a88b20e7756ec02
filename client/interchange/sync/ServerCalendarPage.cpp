// Page 189's load and store: see the header.
#include "ServerCalendarPage.h"

void ServerPageLoad(const char* connection, std::string& address, std::string& port)
{
    std::string text = connection ? connection : "";
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        address = text;
        port = ServerPageDefaultPort;
    } else {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    address = address.substr(0, ServerPageAddressLimit);
    port = port.substr(0, ServerPagePortLimit);
}

int ServerPageStore(ServerCalendar& connection, const std::string& address, const std::string& port,
                    String& field6, String& field11, const ServerPageNote& note)
{
    std::string text = address.substr(0, ServerPageAddressLimit) + ":" + port.substr(0, ServerPagePortLimit);
    if (connection.Open(text.c_str()).Length()) {
        connection.Close();
        if (note)
            note(ServerPageConnectFailed, ServerPageNoteCaption);
        return 0;
    }
    field6 = text.c_str();
    field11 = connection.GetUniqueId();
    return 1;
}
