// The connection pages' load and store: see the header.
#include "ServerCalendarPage.h"

namespace {
SyncConnectionPageMaker g_pageMaker = nullptr;
}

void SetSyncConnectionPageMaker(SyncConnectionPageMaker maker)
{
    g_pageMaker = maker;
}

SyncWindowHandle MakeSyncConnectionPage(int dialog, RemoteCalendar& kind, SyncWindowHandle parent)
{
    return g_pageMaker ? g_pageMaker(dialog, kind, parent) : nullptr;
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

int SharedFolderPageStore(SharedFolderCalendar& connection, const std::string& folder, String& field6,
                          String& field11, const ServerPageNote& note)
{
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
