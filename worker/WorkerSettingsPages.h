#pragma once
// What the pages of the worker's settings sheet show and what a confirmed sheet stores: the
// conversions and corrections of the pages, portable so they are tested natively (the pages
// themselves are in WorkerSettingsSheet_win32.cpp).
#include "WorkerSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace WorkerPages {

// Page "General". The event list: "Nothing", "Errors", "Errors+Warnings", "Info Level 1" for
// the event masks 0, 1, 3, 7; the file list: the same and "Info Level 2" .. "Info Level 6"
// for the level names "Nothing" .. "Information6".
int EventEntry(const WorkerSettings& s);
int FileEntry(const WorkerSettings& s);
// The masks of the chosen entries (a negative entry: nothing chosen, the masks stay): the
// event mask; the file mask (entries 3 to 8 all give 7); the web error mask (and the POP3
// and SMTP masks) from the bits of both, with bit 8 for file entries 4 to 8; the detail mask
// 1, 3, 7, 15 for file entries 5 to 8, else 0. So the level names are written back as chosen.
void ApplyLevelEntries(WorkerSettings& s, int eventEntry, int fileEntry);
// The log size as shown (KB, bytes / 1024) and as stored (the number typed times 1024, at
// least 10000 bytes); the number of log files as stored (at least 2).
std::string LogSizeKb(long bytes);
long LogSizeFromKb(const std::string& typed);
int LogFilesFromText(const std::string& typed);

// Page "Internet Server": a number typed (0 when it is none); the port (0 becomes 80) and the
// maximum clients (0 becomes 200).
int NumberFromText(const std::string& typed);
int PortFromText(const std::string& typed);
int MaxClientsFromText(const std::string& typed);

// List editors. An address list's value: the texts of its rows without empty ones, joined by
// line feeds.
std::string JoinRows(const std::vector<std::string>& rows);

// A calendar list's chooser: the local calendars (those without a server name), in the order
// of the engine's list.
struct CalendarChoice {
    int32_t id = 0;
    std::string text;
};
// The cells of a stored calendar list: each stored id as the index (decimal) of its entry;
// ids of no local calendar are left out.
std::vector<std::string> CalendarCells(const std::string& list, const std::vector<CalendarChoice>& choices);
// The list of the cells: each non-empty cell's entry id (zero ids skipped), joined by line feeds.
std::string CalendarListFromCells(const std::vector<std::string>& cells, const std::vector<CalendarChoice>& choices);

}   // namespace WorkerPages
