/*
 * Translates the server's settings between three forms: the texts of a configuration store, the
 * fields and bit masks used at run time, and the values of the settings page. Load and Save form
 * one pair, ToPage and FromPage the other. Log levels are the hard part, since one level name or
 * list index stands for a combination of the file mask, the server mask and the socket mask. A
 * change to the levels must therefore be made in all four directions.
 */
#include "DbServerConfig.h"

#include <cstdlib>

namespace {

// Reads one value; a missing one is written with its default and the default is taken.
std::string Value(DbConfigStore* store, const char* name, const char* fallback)
{
    // A value that is present but empty is returned as empty, not replaced by the default. A
    // failed write is ignored, and without a store the defaults apply.
    std::string v;
    if (store && store->Read(name, v))
        return v;
    if (store)
        store->Write(name, fallback);
    return fallback;
}

void Number(DbConfigStore* store, const char* name, const char* fallback, long& field)
{
    std::string v = Value(store, name, fallback);
    // An empty text keeps the field's present value; a text that does not start with a number
    // gives 0.
    if (!v.empty())
        field = std::atol(v.c_str());
}

void Number(DbConfigStore* store, const char* name, const char* fallback, int& field)
{
    long value = field;
    Number(store, name, fallback, value);
    field = int(value);
}

}   // namespace

bool DbServerConfig::IsYes(const std::string& text)
{
    return !text.empty() && (text[0] == 'J' || text[0] == 'j' || text[0] == 'Y' || text[0] == 'y');
}

void DbServerConfig::Load(DbConfigStore* store)
{
    // Errors and warnings are in the server mask from the start; the levels below can only add
    // bits. A level text that matches no case leaves its mask as it was.
    serverLogMask = 3;
    socketLogMask = 0;
    std::string v = Value(store, "TrayIcon", "Yes");
    if (!v.empty())
        trayIcon = IsYes(v) ? 1 : 0;
    v = Value(store, "LogDir", ".\\Log");
    if (!v.empty())
        logDir = v;
    Number(store, "MaxLogFileSize", "1048576", maxLogFileSize);
    Number(store, "MaxLogFiles", "10", maxLogFiles);
    v = Value(store, "FlushLogFileAlways", "No");
    if (!v.empty())
        flushAlways = IsYes(v) ? 1 : 0;

    v = Value(store, "LogWhatToEvent", "Warning");
    if (v == "Nothing")
        eventMask = 0;
    else if (v == "Error")
        eventMask = 1;
    else if (v == "Warning")
        eventMask = 3;
    else if (v == "Information") {
        eventMask = 7;
        serverLogMask |= 4;
    }

    v = Value(store, "LogWhatToFile", "Warning");
    if (v == "Nothing")
        fileMask = 0;
    else if (v == "Error")
        fileMask = 1;
    else if (v == "Warning")
        fileMask = 3;
    else if (v == "Information1") {
        fileMask = 7;
        // Information1 adds level 4 to the server mask, the higher ones add 4 and 8.
        serverLogMask |= 4;
    } else if (v.size() == 12 && v.compare(0, 11, "Information") == 0 && v[11] >= '2' && v[11] <= '6') {
        fileMask = 7;
        serverLogMask |= 12;
        static const int socketMasks[] = {0, 1, 3, 7, 15};
        // The last digit selects how much of the socket layer is logged: Information4 gives index
        // 2 and so mask 3, Information2 gives 0. The length test above makes reading v[11] valid.
        socketLogMask = socketMasks[v[11] - '2'];
    }

    Number(store, "Port", "1970", port);
    Number(store, "MaxClients", "1000", maxClients);
    // Unlike the settings above, these three are taken over even when the stored text is empty.
    listenAddress = Value(store, "ListenAddress", "127.0.0.1");
    allowedClients = Value(store, "AllowedClients", "127.0.0.1");
    adminClients = Value(store, "AdminClients", "127.0.0.1");
}

std::string DbServerConfig::EventText() const
{
    switch (eventMask) {
    case 0: return "Nothing";
    case 1: return "Error";
    case 3: return "Warning";
    default: return "Information";
    }
}

std::string DbServerConfig::FileText() const
{
    switch (fileMask) {
    case 0: return "Nothing";
    case 1: return "Error";
    case 3: return "Warning";
    default: break;
    }
    // The masks are cumulative, so the highest bit must be tested first: 15 also contains bit 1
    // and would otherwise be named Information3. Mask 3 has bit 2 as its highest and gives
    // Information4, as Load reads it.
    if (socketLogMask & 8)
        return "Information6";
    if (socketLogMask & 4)
        return "Information5";
    if (socketLogMask & 2)
        return "Information4";
    if (socketLogMask & 1)
        return "Information3";
    if (serverLogMask & 8)
        return "Information2";
    return "Information1";
}

bool DbServerConfig::Save(DbConfigStore& store) const
{
    bool ok = true;
    // The write stands before the && so that it runs even after an earlier one failed; the result
    // is true only if all succeeded.
    ok = store.Write("TrayIcon", trayIcon ? "Yes" : "No") && ok;
    ok = store.Write("LogDir", logDir) && ok;
    ok = store.Write("MaxLogFileSize", std::to_string(maxLogFileSize)) && ok;
    ok = store.Write("MaxLogFiles", std::to_string(maxLogFiles)) && ok;
    ok = store.Write("FlushLogFileAlways", flushAlways ? "Yes" : "No") && ok;
    ok = store.Write("LogWhatToEvent", EventText()) && ok;
    ok = store.Write("LogWhatToFile", FileText()) && ok;
    ok = store.Write("Port", std::to_string(port)) && ok;
    ok = store.Write("MaxClients", std::to_string(maxClients)) && ok;
    ok = store.Write("ListenAddress", listenAddress) && ok;
    ok = store.Write("AllowedClients", allowedClients) && ok;
    ok = store.Write("AdminClients", adminClients) && ok;
    return ok;
}

DbServerConfig::Page DbServerConfig::ToPage() const
{
    Page p;
    p.trayIcon = trayIcon != 0;
    switch (eventMask) {
    case 1: p.eventIndex = 1; break;
    case 3: p.eventIndex = 2; break;
    case 7: p.eventIndex = 3; break;
    default: p.eventIndex = 0; break;
    }
    switch (fileMask) {
    case 0: p.fileIndex = 0; break;
    case 1: p.fileIndex = 1; break;
    case 3: p.fileIndex = 2; break;
    case 7:
        // The same test order as in FileText, giving list indexes: socket mask 3 gives 6, which
        // FromPage turns back into 3.
        if (socketLogMask & 8)
            p.fileIndex = 8;
        else if (socketLogMask & 4)
            p.fileIndex = 7;
        else if (socketLogMask & 2)
            p.fileIndex = 6;
        else if (socketLogMask & 1)
            p.fileIndex = 5;
        else if (serverLogMask & 8)
            p.fileIndex = 4;
        else
            p.fileIndex = 3;
        break;
    default: p.fileIndex = 0; break;
    }
    p.folder = logDir;
    // Whole kilobytes, rounded down: 1048576 is shown as 1024, and 10000 as 9.
    p.sizeKb = std::to_string(maxLogFileSize / 1024);
    p.files = std::to_string(maxLogFiles);
    p.flush = flushAlways != 0;
    p.port = std::to_string(port);
    p.maxClients = std::to_string(maxClients);
    return p;
}

// Takes over what the user entered and forces numbers into their limits instead of rejecting them.
// The listen address and the two client lists are not on the page and stay as they are.
void DbServerConfig::FromPage(const Page& page)
{
    trayIcon = page.trayIcon ? 1 : 0;
    socketLogMask = 0;
    serverLogMask = 0;
    static const int masks[] = {0, 1, 3, 7};
    int e = page.eventIndex >= 0 && page.eventIndex <= 3 ? page.eventIndex : 0;
    eventMask = masks[e];
    // The server mask is the union of what both targets want: Error for events and Warning for the
    // file give 1 | 3 = 3.
    serverLogMask |= eventMask;
    if (page.fileIndex >= 0 && page.fileIndex <= 3) {
        fileMask = masks[page.fileIndex];
        serverLogMask |= fileMask;
    } else if (page.fileIndex >= 4 && page.fileIndex <= 8) {
        static const int socketMasks[] = {0, 1, 3, 7, 15};
        fileMask = 7;
        serverLogMask |= 15;
        // Index 4 is server detail without socket lines; index 8 gives socket mask 15.
        socketLogMask = socketMasks[page.fileIndex - 4];
    } else {
        fileMask = 0;
    }
    logDir = page.folder.substr(0, 199);
    long kb = std::atol(page.sizeKb.c_str());
    // The cap keeps the product within a 32-bit long: 2000000 * 1024 is 2048000000.
    if (kb > 2000000)
        kb = 2000000;
    // At least 10000 bytes: an entry of 9 gives 9216 and is raised, while 10 gives 10240 and
    // stands.
    maxLogFileSize = kb * 1024 < 10000 ? 10000 : kb * 1024;
    int files = std::atoi(page.files.c_str());
    maxLogFiles = files < 2 ? 2 : files;
    flushAlways = page.flush ? 1 : 0;
    int p = std::atoi(page.port.substr(0, 99).c_str());
    // Text without a number counts as 0, so it gets the default port, just as 70000 does.
    port = p <= 0 || p > 65535 ? 1970 : p;
    int clients = std::atoi(page.maxClients.c_str());
    maxClients = clients <= 0 ? 200 : clients;
}
