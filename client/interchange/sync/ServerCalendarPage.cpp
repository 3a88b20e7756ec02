// The connection pages' load and store: see the header.
#include "ServerCalendarPage.h"

#include <map>

namespace {
// Set while the program starts its windows and read on the user-interface thread.
std::map<int, SyncConnectionPageMaker>& PageMakers()
{
    // Built at its first use, so a maker can be registered even during static initialisation of
    // another source file.
    static std::map<int, SyncConnectionPageMaker> makers;
    return makers;
}
}   // namespace

void SetSyncConnectionPageMaker(int dialog, SyncConnectionPageMaker maker)
{
    // A second call for the same number replaces the earlier maker; a null maker is stored too and
    // counts as none when a page is made.
    PageMakers()[dialog] = maker;
}

SyncWindowHandle MakeSyncConnectionPage(int dialog, RemoteCalendar& kind, SyncWindowHandle parent)
{
    auto found = PageMakers().find(dialog);
    return found != PageMakers().end() && found->second ? found->second(dialog, kind, parent) : nullptr;
}

SyncWindowHandle ServerCalendar::CreatePage(SyncWindowHandle parent)
{
    return MakeSyncConnectionPage(ServerPageDialog, *this, parent);
}

SyncWindowHandle SharedFolderCalendar::CreatePage(SyncWindowHandle parent)
{
    return MakeSyncConnectionPage(SharedFolderPageDialog, *this, parent);
}

void ServerPageLoad(const char* connection, std::string& address, std::string& port)
{
    std::string text = connection ? connection : "";
    // Only the first colon splits: "db1:1970:5" gives the port "1970:5", and "db1:" gives an empty
    // port, not the default.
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

int ServerPageStore(ServerCalendar& connection, const std::string& address, const std::string& port, String& field6,
                    String& field11, const ServerPageNote& note)
{
    std::string text = address.substr(0, ServerPageAddressLimit) + ":" + port.substr(0, ServerPagePortLimit);
    // Open answers with an error text, so any length means failure; that text is dropped and the
    // caller's fixed note is shown instead.
    if (connection.Open(text.c_str()).Length()) {
        connection.Close();
        if (note)
            note(ServerPageConnectFailed, ServerPageNoteCaption);
        return 0;
    }
    // The fields are written only once Open has succeeded, and the connection must still be open
    // here because GetUniqueId is empty on a closed one.
    field6 = text.c_str();
    field11 = connection.GetUniqueId();
    return 1;
}

int SharedFolderPageStore(SharedFolderCalendar& connection, const std::string& folder, String& field6, String& field11,
                          const ServerPageNote& note)
{
    // The limit cuts the typed folder before it is completed, so the string opened and stored can
    // be longer than the limit.
    std::string text = CompleteShareFolder(folder.substr(0, SharedFolderPageLimit));
    if (connection.Open(text.c_str()).Length()) {
        connection.Close();
        if (note)
            note(SharedFolderPageFailed, ServerPageNoteCaption);
        return 0;
    }
    field6 = text.c_str();
    field11 = connection.GetUniqueId();
    return 1;
}
