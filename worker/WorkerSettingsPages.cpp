/*
 * Converts between the stored worker settings and the texts and list positions shown on the
 * settings pages, and corrects typed values before they are stored. Log levels and calendars
 * travel as list positions, so the constant tables and the calendar choices must keep the order of
 * the lists on the pages. Nothing here touches a window or keeps state between calls.
 */
#include "WorkerSettingsPages.h"

#include <cstdlib>

namespace WorkerPages {

namespace {
const int kEventMasks[] = {0, 1, 3, 7};
// A file entry indexes this table, kDetailMasks and kFileNames alike: entry 6 means file mask 7,
// detail mask 3 and Information4.
const int kFileMasks[] = {0, 1, 3, 7, 7, 7, 7, 7, 7};
const int kDetailMasks[] = {0, 0, 0, 0, 0, 1, 3, 7, 15};
const char* const kFileNames[] = {"Nothing",      "Error",        "Warning",      "Information1", "Information2",
                                  "Information3", "Information4", "Information5", "Information6"};
}   // namespace

int EventEntry(const WorkerSettings& s)
{
    for (int i = 0; i < 4; ++i)
        if (kEventMasks[i] == s.eventMask)
            return i;
    // An unlisted mask such as 5 shows as entry 2, errors and warnings.
    return 2;
}

int FileEntry(const WorkerSettings& s)
{
    // The name is compared because file mask 7 belongs to entries 3 to 8 and cannot tell them
    // apart.
    std::string name = s.FileLevelName();
    for (int i = 0; i < 9; ++i)
        if (name == kFileNames[i])
            return i;
    return 2;
}

void ApplyLevelEntries(WorkerSettings& s, int eventEntry, int fileEntry)
{
    if (eventEntry >= 0 && eventEntry < 4)
        s.eventMask = kEventMasks[eventEntry];
    if (fileEntry >= 0 && fileEntry < 9) {
        s.fileMask = kFileMasks[fileEntry];
        s.detailMask = kDetailMasks[fileEntry];
        // Uses the event mask stored just above: event entry 2 and file entry 6 combine 3, 7 and 8
        // to 15.
        s.webErrorMask = s.eventMask | s.fileMask | (fileEntry >= 4 ? 8 : 0);
        s.pop3LogMask = s.smtpLogMask = s.webErrorMask;
    }
}

std::string LogSizeKb(long bytes)
{
    return std::to_string(bytes / 1024);
}

long LogSizeFromKb(const std::string& typed)
{
    long kb = std::strtol(typed.c_str(), nullptr, 10);
    // 2097151 KB is 2147482624 bytes, the most whole KB a 32-bit long holds, so larger numbers end
    // there. 9 KB gives 9216 and is raised to 10000, which LogSizeKb shows as 9 again.
    long bytes = kb > 0 && kb < 2097151 ? kb * 1024 : (kb > 0 ? 2147482624L : 0);
    return bytes < 10000 ? 10000 : bytes;
}

int LogFilesFromText(const std::string& typed)
{
    int files = NumberFromText(typed);
    return files < 2 ? 2 : files;
}

int NumberFromText(const std::string& typed)
{
    return int(std::strtol(typed.c_str(), nullptr, 10));
}

int PortFromText(const std::string& typed)
{
    int port = NumberFromText(typed);
    return port == 0 ? 80 : port;
}

int MaxClientsFromText(const std::string& typed)
{
    int clients = NumberFromText(typed);
    return clients == 0 ? 200 : clients;
}

std::string JoinRows(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows) {
        if (row.empty())
            continue;
        if (!text.empty())
            text += '\n';
        text += row;
    }
    return text;
}

std::vector<std::string> CalendarCells(const std::string& list, const std::vector<CalendarChoice>& choices)
{
    std::vector<std::string> cells;
    for (const std::string& entry : WorkerSettings::ListEntries(list)) {
        long id = std::strtol(entry.c_str(), nullptr, 10);
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].id == id && id != 0) {
                cells.push_back(std::to_string(i));
                break;
            }
    }
    return cells;
}

std::string CalendarListFromCells(const std::vector<std::string>& cells, const std::vector<CalendarChoice>& choices)
{
    std::vector<std::string> ids;
    for (const std::string& cell : cells) {
        if (cell.empty())
            continue;
        char* end = nullptr;
        long index = std::strtol(cell.c_str(), &end, 10);
        // Trailing text such as 2x is rejected, and the sign is tested before the cast to size_t.
        if (*end != 0 || index < 0 || size_t(index) >= choices.size() || choices[size_t(index)].id == 0)
            continue;
        ids.push_back(std::to_string(choices[size_t(index)].id));
    }
    return JoinRows(ids);
}

}   // namespace WorkerPages
