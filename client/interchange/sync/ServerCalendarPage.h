#pragma once
// The connection pages of the partner wizard: page 189 (the other installation's database
// server) and page 197 (its database files in a folder). The Windows pages show these texts and
// call the load and store functions here; those are portable, so the pages' behaviour is tested
// without windows.
//
// CreatePage of ServerCalendar and SharedFolderCalendar makes the page through the page maker
// of its number that the Windows dialogs install (SetSyncConnectionPageMaker); without one (a
// build without windows) it gives none.
//
//   edit 1046 (at most 99 characters) under ServerPageAddressText
//   edit 1044 (at most 10 characters) under ServerPagePortText
//
// Load: field 6 of the partner row ("address:port") into the two edits: the text before the
// first ":" is the address and the text after it the port; a text without a colon is all
// address and the port shows "1970". The focus goes to the address.
// Store: the connection string is the address, ":" and the port; the connection is opened with
// it the way a run opens it (ServerCalendar::Open). On success field 6 receives the string and
// field 11 the other installation's unique identity text, and the connection stays open for
// the wizard's next pages (the answer 1: the wizard may leave the page). On failure the note
// "Couldn't connect to the server!" (caption "Note", stop icon) is shown and the page stays (0).
#include <functional>
#include <string>

#include "LinkedCalendar.h"
#include "String.h"

constexpr int ServerPageDialog = 189;
constexpr int ServerPageAddressEdit = 1046;
constexpr int ServerPagePortEdit = 1044;
constexpr int ServerPageAddressLimit = 99;
constexpr int ServerPagePortLimit = 10;
inline constexpr char ServerPageAddressText[] =
    "Enter the IP-Address (or the DNS Address) of the other Tidora database server:";
inline constexpr char ServerPagePortText[] =
    "Enter a port number. Normally you don't have to change the default value of 1970:";
inline constexpr char ServerPageDefaultPort[] = "1970";
inline constexpr char ServerPageConnectFailed[] = "Couldn't connect to the server!";
inline constexpr char ServerPageNoteCaption[] = "Note";

// The edits' texts from field 6 (each cut to its edit's limit).
void ServerPageLoad(const char* connection, std::string& address, std::string& port);

// A note the page shows: its text and caption (a stop-icon message box on Windows).
using ServerPageNote = std::function<void(const char* text, const char* caption)>;

// Page 197: edit 1060 (at most 299 characters), button 1061 "&Browse".
constexpr int SharedFolderPageDialog = 197;
constexpr int SharedFolderPageEdit = 1060;
constexpr int SharedFolderPageBrowse = 1061;
constexpr int SharedFolderPageLimit = 299;
inline constexpr char SharedFolderPageText[] = "Enter the path of the data-files on the server:";
inline constexpr char SharedFolderPageNote[] =
    "Attention: If you have a normal Tidora installation, this is the data-directory in the Tidora directory.";
inline constexpr char SharedFolderPageFailed[] = "Couldn't find the Tidora database-files in the specified directory!";

// Makers of the kinds' connection pages, one per dialog number: the page, a modeless child of
// parent with the kind as its owner, or null. MakeSyncConnectionPage gives null for a number
// without a maker.
using SyncConnectionPageMaker = SyncWindowHandle (*)(int dialog, RemoteCalendar& kind, SyncWindowHandle parent);
void SetSyncConnectionPageMaker(int dialog, SyncConnectionPageMaker maker);
SyncWindowHandle MakeSyncConnectionPage(int dialog, RemoteCalendar& kind, SyncWindowHandle parent);

// Stores the page: 1 connected (fields 6 and 11 written), 0 not (the note shown, the fields
// unchanged, the connection closed).
int ServerPageStore(ServerCalendar& connection, const std::string& address, const std::string& port, String& field6,
                    String& field11, const ServerPageNote& note);

// Stores page 197: the folder completed with "\\" (CompleteShareFolder) and attached the way a
// run attaches it; 1 with field 6 = the completed folder and field 11 = the identity text, 0
// with the note "Couldn't find the Tidora database-files in the specified directory!" (caption
// "Note") and the fields unchanged.
int SharedFolderPageStore(SharedFolderCalendar& connection, const std::string& folder, String& field6, String& field11,
                          const ServerPageNote& note);
