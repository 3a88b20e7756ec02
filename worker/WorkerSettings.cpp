/*
 * Moves the worker's settings between memory and a key/value store by way of one table, whose rows
 * join a key name to a WorkerSettings field and to a kind that picks the conversion. Read walks
 * the table in its order; Write walks a list of pointers to the same rows with two pairs
 * exchanged. The two log levels have no field of their own: reading turns a level name into
 * several masks, and writing derives the name back from those masks. The event level resets the
 * masks that both levels add to, so its row must stay ahead of the file level's.
 */
#include "WorkerSettings.h"

#include "SecretProtection.h"

#include <cctype>
#include <cstdlib>

namespace {

// A new kind needs a case in both Read and Write. Text and Bounded share theirs, because the cut
// depends on Row::bound and not on the kind.
enum class Kind { YesNo, Number, LongNumber, Text, Bounded, List, EventLevel, FileLevel, Secret };

// One row of the settings table: the name between "TDW" and "Platz", its form, the field.
struct Row {
    const char* name;
    Kind kind;
    // Only the pointer that fits the kind is set, and the level rows set none, so a row's kind
    // must be looked at before one of these is used.
    bool WorkerSettings::*yes = nullptr;
    int WorkerSettings::*number = nullptr;
    long WorkerSettings::*longNumber = nullptr;
    std::string WorkerSettings::*text = nullptr;
    size_t bound = 0;   // bounded texts: most characters kept
    // When set, an empty stored text leaves the field as it is; otherwise it empties the field.
    bool emptyKeepsDefault = false;
};

Row YesNo(const char* name, bool WorkerSettings::*field)
{
    Row r{name, Kind::YesNo};
    r.yes = field;
    return r;
}
Row Number(const char* name, int WorkerSettings::*field)
{
    Row r{name, Kind::Number};
    r.number = field;
    return r;
}
Row LongNumber(const char* name, long WorkerSettings::*field)
{
    Row r{name, Kind::LongNumber};
    r.longNumber = field;
    return r;
}
Row Text(const char* name, std::string WorkerSettings::*field, size_t bound = 0, bool emptyKeepsDefault = false)
{
    Row r{name, bound ? Kind::Bounded : Kind::Text};
    r.text = field;
    r.bound = bound;
    r.emptyKeepsDefault = emptyKeepsDefault;
    return r;
}
Row Secret(const char* name, std::string WorkerSettings::*field, size_t bound = 0)
{
    Row r{name, Kind::Secret};
    r.text = field;
    r.bound = bound;
    return r;
}
Row List(const char* name, std::string WorkerSettings::*field)
{
    Row r{name, Kind::List};
    r.text = field;
    return r;
}
Row Level(const char* name, Kind kind)
{
    return Row{name, kind};
}

using W = WorkerSettings;

// Every key in the order of reading.
const std::vector<Row>& Table()
{
    // Built at the first call and constant from then on, which lets WriteOrder hand out pointers
    // to its rows.
    static const std::vector<Row> rows = {
        YesNo("ShowAlarmDialog", &W::showAlarmDialog),
        Text("AlarmLogin", &W::alarmLogin),
        Secret("AlarmLoginPwd", &W::alarmLoginPassword),
        YesNo("TrayIcon", &W::trayIcon),
        YesNo("ExportMails", &W::exportMails),
        YesNo("ImportMails", &W::importMails),
        YesNo("ImportMailsAsk", &W::importMailsAsk),
        YesNo("ImportMailsAskOverlap", &W::importMailsAskOverlap),
        List("AcceptEMailsFrom", &W::acceptEMailsFrom),
        List("EntryEMailsIntoCal", &W::entryEMailsIntoCal),
        List("AlarmForKals", &W::alarmForKals),
        List("AlarmsAddEmailsTo", &W::alarmsAddEmailsTo),
        Text("LogDir", &W::logDir, 0, true),
        LongNumber("MaxLogFileSize", &W::maxLogFileSize),
        Number("MaxLogFiles", &W::maxLogFiles),
        YesNo("FlushLogFileAlways", &W::flushLogFileAlways),
        Level("LogWhatToEvent", Kind::EventLevel),
        Level("LogWhatToFile", Kind::FileLevel),
        YesNo("StartIServer", &W::startIServer),
        Number("IServerPort", &W::iServerPort),
        Number("IServerMaxClients", &W::iServerMaxClients),
        Number("IServerSessionTim", &W::iServerSessionTimeout),
        Text("IServerContentPath", &W::iServerContentPath, 499, true),
        Number("IServerSslMode", &W::iServerSslMode),
        Number("IServerSslPort", &W::iServerSslPort),
        Text("IServerCertName", &W::iServerCertName, 99),
        Number("IServerMinEStrength", &W::iServerMinEStrength),
        Number("IServerMinKStrength", &W::iServerMinKStrength),
        Number("EMailMode", &W::eMailMode),
        Text("MAPIUsername", &W::mapiUsername, 99),
        Text("MAPIDomain", &W::mapiDomain, 99),
        Secret("MAPIPassword", &W::mapiPassword, 99),
        Text("MailSender", &W::mailSender, 99),
        Text("SMTPServer", &W::smtpServer, 99),
        Text("Pop3Server", &W::pop3Server, 99),
        Text("Pop3Username", &W::pop3Username, 99),
        Secret("Pop3Password", &W::pop3Password, 99),
        YesNo("ConnectPop3Send", &W::connectPop3Send),
        YesNo("SmtpAuth", &W::smtpAuth),
        YesNo("ImportIpEmails", &W::importIpEmails),
        YesNo("ExportIpEmails", &W::exportIpEmails),
        Text("IpOwnServername", &W::ipOwnServername, 69),
        List("IpEmailsTo", &W::ipEmailsTo),
        List("IpEmailsFrom", &W::ipEmailsFrom),
        YesNo("NoPrivateIp", &W::noPrivateIp),
    };
    return rows;
}

// The order of writing: the table's, with two pairs swapped.
std::vector<const Row*> WriteOrder()
{
    std::vector<const Row*> order;
    for (const Row& r : Table())
        order.push_back(&r);
    // Finds the slots by name, so rows can be added to the table without counting positions. It
    // exchanges the pointers and leaves the table alone. Both names must exist in the table, since
    // a slot not found would be a null pointer in the swap.
    auto swapNamed = [&](const char* a, const char* b) {
        const Row** first = nullptr;
        const Row** second = nullptr;
        for (const Row*& r : order) {
            if (std::string(r->name) == a)
                first = &r;
            if (std::string(r->name) == b)
                second = &r;
        }
        std::swap(*first, *second);
    };
    swapNamed("ExportMails", "ImportMails");
    swapNamed("IServerSessionTim", "IServerContentPath");
    return order;
}

struct LevelName {
    const char* name;
    int mask;
    int addedBits;   // into the POP3, SMTP and web error masks
    int detail;      // -1: the detail mask stays
};

// The masks must stay distinct, because EventLevelName finds the name again by the mask alone.
const LevelName kEventLevels[] = {
    {"Nothing", 0, 0, -1},
    {"Error", 1, 0, -1},
    {"Warning", 3, 0, -1},
    {"Information", 7, 4, -1},
};

// The six Information levels share file mask 7, so FileLevelName tells them apart by the other
// columns; a new row here needs a matching test there.
const LevelName kFileLevels[] = {
    {"Nothing", 0, 0, 0},       {"Error", 1, 0, 0},         {"Warning", 3, 0, 0},
    {"Information1", 7, 4, 0},  {"Information2", 7, 12, 0}, {"Information3", 7, 12, 1},
    {"Information4", 7, 12, 3}, {"Information5", 7, 12, 7}, {"Information6", 7, 12, 15},
};

}   // namespace

std::string WorkerSettings::Key(const char* name, long platz)
{
    return std::string("TDW") + name + "Platz" + std::to_string(platz);
}

std::string WorkerSettings::ListKey(const char* name, int index, long platz)
{
    return std::string("TDW") + name + std::to_string(index) + "Platz" + std::to_string(platz);
}

// Only the first character counts: "Nein", "1" and a "Ja" behind a blank are all no.
bool WorkerSettings::IsYes(const std::string& text)
{
    return !text.empty() && (text[0] == 'J' || text[0] == 'j' || text[0] == 'Y' || text[0] == 'y');
}

// Digits beyond the range of long give LONG_MAX or LONG_MIN, as strtol does.
long WorkerSettings::LeadingNumber(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

std::vector<std::string> WorkerSettings::ListEntries(const std::string& text)
{
    std::vector<std::string> entries;
    size_t start = 0;
    // With "a\n\nb" the pieces start at 0, 2 and 3; the one at 2 has no length and is dropped, so
    // the entries are "a" and "b". The last piece ends at text.size(), and the step past it ends
    // the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::string WorkerSettings::ReadList(WorkerSettingStore& store, const char* name, long platz)
{
    std::string text;
    for (int i = 0;; ++i) {
        std::string entry = store.Get(ListKey(name, i, platz));
        if (entry.empty())
            break;
        // The separator goes between entries only. As ListEntries splits at every line feed, a
        // stored entry that held one would count as two afterwards.
        if (!text.empty())
            text += '\n';
        text += entry;
    }
    return text;
}

int WorkerSettings::WriteList(WorkerSettingStore& store, const char* name, long platz, const std::string& text)
{
    int result = 0;
    int index = 0;
    for (const std::string& entry : ListEntries(text)) {
        int rc = store.Set(ListKey(name, index++, platz), entry);
        if (rc != 0 && result == 0)
            result = rc;
    }
    // The index now equals the number of entries written. Writing "a\nb" over four stored entries
    // sets 0 and 1 and empties 2; entry 3 remains, but ReadList stops at 2. An empty text empties
    // entry 0.
    int rc = store.Set(ListKey(name, index, platz), "");
    return result != 0 ? result : rc;
}

bool WorkerSettings::ApplyEventLevel(const std::string& name)
{
    for (const LevelName& level : kEventLevels)
        if (name == level.name) {
            eventMask = level.mask;
            // Bits are only added, since the file level shares these masks: "Information" makes 3
            // into 7, and a lower level applied later does not take the 4 away. Read sets the
            // masks back first.
            pop3LogMask |= level.addedBits;
            smtpLogMask |= level.addedBits;
            webErrorMask |= level.addedBits;
            return true;
        }
    return false;
}

bool WorkerSettings::ApplyFileLevel(const std::string& name)
{
    for (const LevelName& level : kFileLevels)
        if (name == level.name) {
            fileMask = level.mask;
            pop3LogMask |= level.addedBits;
            smtpLogMask |= level.addedBits;
            webErrorMask |= level.addedBits;
            // Assigned and not added, because the file level alone decides the detail.
            // "Information4" after a reset gives 15 in the three masks above and 3 here.
            detailMask = level.detail;
            return true;
        }
    return false;
}

std::string WorkerSettings::EventLevelName() const
{
    for (const LevelName& level : kEventLevels)
        if (eventMask == level.mask)
            return level.name;
    // A mask that no level has is written as "Warning", the level of the default mask 3.
    return "Warning";
}

std::string WorkerSettings::FileLevelName() const
{
    if (fileMask == 0)
        return "Nothing";
    if (fileMask == 1)
        return "Error";
    if (fileMask != 7)
        return "Warning";
    // The detail masks are cumulative, so the highest bit is tested first: 7 lacks bit 8 but has
    // bit 4, which gives "Information5". Tested from the lowest bit, every detailed level would
    // come out as "Information3".
    if (detailMask & 8)
        return "Information6";
    if (detailMask & 4)
        return "Information5";
    if (detailMask & 2)
        return "Information4";
    if (detailMask & 1)
        return "Information3";
    // Detail 0 belongs to both remaining levels. Bit 4 can't separate them, as the event level may
    // have set it too; bit 8 comes from the file level table only.
    if (webErrorMask & 8)
        return "Information2";
    return "Information1";
}

void WorkerSettings::Read(WorkerSettingStore& store, long platz)
{
    for (const Row& r : Table()) {
        if (r.kind == Kind::List) {
            // Lists are handled ahead of the switch because they have numbered keys. Without an
            // entry 0 the field becomes empty, whatever it held before.
            this->*r.text = ReadList(store, r.name, platz);
            continue;
        }
        std::string v = store.Get(Key(r.name, platz));
        switch (r.kind) {
        case Kind::YesNo:
            // Without this test an unset key would read as no and switch off settings that default
            // to yes, such as trayIcon.
            if (!v.empty())
                this->*r.yes = IsYes(v);
            break;
        case Kind::Number:
            if (!v.empty())
                this->*r.number = int(LeadingNumber(v));
            break;
        case Kind::LongNumber:
            if (!v.empty())
                this->*r.longNumber = LeadingNumber(v);
            break;
        case Kind::Text:
        case Kind::Bounded:
            if (v.empty() && r.emptyKeepsDefault)
                break;
            // The bound counts chars of the std::string; 0 keeps the whole text.
            if (r.bound && v.size() > r.bound)
                v.resize(r.bound);
            this->*r.text = v;
            break;
        case Kind::Secret: {
            std::string plain = SecretProtection::Reveal(v);
            // The cut applies to the revealed password, since the stored form could not be opened
            // again after losing its end.
            if (r.bound && plain.size() > r.bound)
                plain.resize(r.bound);
            // Wiped ahead of the assignment, which may release the old buffer with the former
            // password still in it.
            SecretProtection::Wipe(this->*r.text);
            this->*r.text = plain;
            SecretProtection::Wipe(plain);
            break;
        }
        case Kind::EventLevel:
            // Both level settings start from these masks; the file level follows at once.
            pop3LogMask = smtpLogMask = webErrorMask = 3;
            // The resets happen even when no event level is stored; eventMask then keeps its
            // value.
            detailMask = 0;
            if (!v.empty())
                ApplyEventLevel(v);
            break;
        // An unset file level counts as "Warning" and so sets fileMask to 3, while an unknown name
        // leaves the masks as the event level left them.
        case Kind::FileLevel: ApplyFileLevel(v.empty() ? std::string("Warning") : v); break;
        case Kind::List: break;
        }
    }
}

int WorkerSettings::Write(WorkerSettingStore& store, long platz) const
{
    int result = 0;
    // Keeps the first error code and lets the loop go on to the remaining keys.
    auto note = [&](int rc) {
        if (rc != 0 && result == 0)
            result = rc;
    };
    for (const Row* r : WriteOrder()) {
        std::string key = Key(r->name, platz);
        switch (r->kind) {
        case Kind::YesNo: note(store.Set(key, this->*r->yes ? "Ja" : "Nein")); break;
        case Kind::Number: note(store.Set(key, std::to_string(this->*r->number))); break;
        case Kind::LongNumber: note(store.Set(key, std::to_string(this->*r->longNumber))); break;
        case Kind::Text:
        case Kind::Bounded: note(store.Set(key, this->*r->text)); break;
        case Kind::Secret: {
            std::string stored;
            // If protection fails, nothing is stored under the key, so its earlier value remains;
            // the plain password is not written in its place.
            if (SecretProtection::Protect(this->*r->text, stored))
                note(store.Set(key, stored));
            else
                note(-1);
            break;
        }
        case Kind::List: note(WriteList(store, r->name, platz, this->*r->text)); break;
        // The name comes from the masks, so an unknown name read earlier is replaced here by the
        // level that the masks stand for.
        case Kind::EventLevel: note(store.Set(key, EventLevelName())); break;
        case Kind::FileLevel: note(store.Set(key, FileLevelName())); break;
        }
    }
    return result;
}
