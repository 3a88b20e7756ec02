/*
 * Keeps calendar and task items in memory and records their changes in a text journal, one
 * checksummed record per line. Open replays the journal through Parse into a map of items by entry
 * id and a list of ids per folder; Save, Delete and Move append a record first and change those
 * maps only when that succeeded. An error found while opening stays in the store and makes later
 * appends fail. The journal handle, the armed faults and the instance are shared by the whole
 * process and have no locking here, so calls must not overlap.
 */
#include "OutlookStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace outlook {

namespace {

// Parse compares the whole line, its newline included, so any change to this text makes existing
// files unreadable.
const char kHeader[] = "TIDORA OUTLOOK STAND-IN 1\n";
constexpr size_t kMaxFile = 512u << 20;
constexpr size_t kMaxLine = 4u << 20;
constexpr size_t kMaxText = 1u << 20;
constexpr size_t kMaxItems = 1000000;
constexpr size_t kMaxUserProps = 1000;

// The two tables below are the only list of property names and types. NewItem fills an item from
// them and ParseItem refuses names outside them, so removing or renaming an entry makes files that
// contain it unreadable.
struct SchemaEntry {
    const char* name;
    PropValue::Type type;
};

const SchemaEntry kAppointment[] = {
    {"Subject", PropValue::Text},
    {"Body", PropValue::Text},
    {"Location", PropValue::Text},
    {"Organizer", PropValue::Text},
    {"Resources", PropValue::Text},
    {"Start", PropValue::Date},
    {"End", PropValue::Date},
    {"AllDayEvent", PropValue::Bool},
    {"ReminderSet", PropValue::Bool},
    {"ReminderMinutesBeforeStart", PropValue::Long},
    {"ResponseRequested", PropValue::Bool},
    {"ResponseStatus", PropValue::Long},
};
const SchemaEntry kTask[] = {
    {"Subject", PropValue::Text},     {"Body", PropValue::Text},         {"StartDate", PropValue::Date},
    {"DueDate", PropValue::Date},     {"Complete", PropValue::Bool},     {"Importance", PropValue::Long},
    {"ReminderSet", PropValue::Bool}, {"ReminderTime", PropValue::Date}, {"ResponseState", PropValue::Long},
};

// Compares without regard to case, byte by byte; the casts to unsigned char are needed because
// tolower is undefined for negative values.
bool SameName(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The common reflected CRC-32, with the table built on first use. The text "123456789" gives
// CBF43926, which is a handy check after a change. It detects damage but is no protection against
// deliberate edits.
uint32_t Crc(const std::string& s)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string Escape(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        // Escapes everything that has a meaning in a record: the space between fields, the equals
        // sign, the comma inside user properties, the tilde of the checksum and the line end. Thus
        // "a b=1" becomes "a%20b%3D1", and splitting a record never cuts through a text.
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '=' || c == ',' || c == '~') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Accepts upper-case digits only, the form that Escape, Seal and MakeEntryID write; lower case
// counts as damage.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The strict reverse of Escape: a byte that Escape would have encoded is refused when it appears
// bare. On failure the output may hold the part decoded so far.
bool Unescape(const std::string& s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '%') {
            // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 refuses it, while "%41"
            // passes and yields "A".
            if (i + 2 >= s.size())
                return false;
            int h = HexDigit(s[i + 1]), l = HexDigit(s[i + 2]);
            if (h < 0 || l < 0)
                return false;
            out += static_cast<char>(h * 16 + l);
            i += 2;
        } else if (c <= 0x20 || c >= 0x7F || c == '=' || c == ',' || c == '~') {
            return false;
        } else {
            out += static_cast<char>(c);
        }
        if (out.size() > kMaxText)
            return false;
    }
    return true;
}

std::string Num(double d)
{
    // Seventeen significant digits are enough to read back exactly the same double, so times do
    // not drift when a file is read and rewritten.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// Accepts an optional minus sign and decimal digits, nothing else, and requires the result to lie
// from lo to hi. The output is left untouched on failure.
bool ParseLong(const std::string& s, int64_t lo, int64_t hi, int64_t& v)
{
    if (s.empty() || s.size() > 20)
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-') {
        neg = true;
        i = 1;
    }
    if (i >= s.size())
        return false;
    int64_t r = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        // Checked before multiplying, so neither the product nor the added digit can overflow. The
        // largest number that passes is 9223372036854775799; anything beyond it is refused
        // whatever hi says.
        if (r > (INT64_MAX - 9) / 10)
            return false;
        r = r * 10 + (s[i] - '0');
    }
    if (neg)
        r = -r;
    if (r < lo || r > hi)
        return false;
    v = r;
    return true;
}

// Looks at the characters before calling strtod, which would otherwise also take leading blanks,
// hexadecimal numbers, "inf" and "nan". The whole string must be consumed, and d changes only on
// success.
bool ParseDate(const std::string& s, double& d)
{
    if (s.empty() || s.size() > 32)
        return false;
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno != 0)
        return false;
    // OLE dates of the years 100 to 9999.
    if (!(v >= -657434.0 && v <= 2958465.0))
        return false;
    d = v;
    return true;
}

// Counts days from 1970-01-01 by the usual civil calendar method. Years are taken to begin in
// March, which puts the leap day last, and 400-year eras of 146097 days make the leap rule repeat.
// For 1970-01-01 the year becomes 1969, era 4, year of era 369, day of year 306 and day of era
// 135080; 584388 + 135080 - 719468 gives 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

const std::string kEntryPrefix = "0000000051A2B3C4D5E6F708192A3B4C";

// Extracts the counter from an id made by MakeEntryID: 32 characters of prefix, then 16 hex
// digits. Returns false for other ids, which may still name items but have no effect on the
// counter.
bool EntryCounter(const std::string& id, uint64_t& n)
{
    if (id.size() != 48 || id.compare(0, 32, kEntryPrefix) != 0)
        return false;
    uint64_t v = 0;
    for (size_t i = 32; i < 48; ++i) {
        int h = HexDigit(id[i]);
        if (h < 0)
            return false;
        v = v * 16 + static_cast<uint64_t>(h);
    }
    n = v;
    return true;
}

// Zero padding keeps the length fixed at 48, which EntryCounter relies on: counter 26 ends in
// 000000000000001A.
std::string MakeEntryID(uint64_t n)
{
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016" PRIX64, n);
    return kEntryPrefix + buf;
}

bool KnownFolder(int64_t f)
{
    return f == DeletedItems || f == CalendarFolder || f == TasksFolder;
}

// The record without its CRC, and the check of the CRC.
std::string Seal(const std::string& body)
{
    // The checksum covers the record without the space, tilde and newline added here, and takes a
    // fixed ten characters before the line end so that Unseal can find it from the back.
    char buf[16];
    std::snprintf(buf, sizeof buf, " ~%08X\n", Crc(body));
    return body + buf;
}

// Takes a line without its newline and hands out the record only for the caller to use when true
// is returned; a wrong checksum also leaves it filled.
bool Unseal(const std::string& line, std::string& body)
{
    if (line.size() < 11)
        return false;
    // For "next 7" the sealed line has 16 characters, so the space is expected at index 6 and the
    // record is the six characters before it. The minimum of 11 rules out an empty record.
    size_t at = line.size() - 10;
    if (line[at] != ' ' || line[at + 1] != '~')
        return false;
    uint32_t crc = 0;
    for (size_t i = at + 2; i < line.size(); ++i) {
        int h = HexDigit(line[i]);
        if (h < 0)
            return false;
        crc = crc * 16 + static_cast<uint32_t>(h);
    }
    body = line.substr(0, at);
    return Crc(body) == crc;
}

// fflush only passes the C library's buffer to the system; the second step asks the system to
// write it to the disk. Called before a new file takes the place of the old one, so that the name
// never points to contents still in memory.
bool FlushToDisk(std::FILE* f)
{
    if (std::fflush(f) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

// Puts a finished file in place of the old one in a single step, so a reader or a killed process
// finds either the old contents or the new.
bool ReplaceFile(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    std::string dir = ".";
    size_t slash = to.rfind('/');
    if (slash != std::string::npos)
        dir = slash == 0 ? "/" : to.substr(0, slash);
    // The rename is an entry in the directory, so the directory has to be synced as well for it to
    // survive a power failure. Failure here is ignored, because the replacement itself has already
    // happened.
    int fd = ::open(dir.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
#endif
}

// One handle for the process and not one per store object: opening a store closes the file of the
// one opened before. Null means that no file is open.
std::FILE*& JournalFile()
{
    static std::FILE* file = nullptr;
    return file;
}

}   // namespace

// Gives every property of the kind its type and default, so code may rely on each schema name
// being present in Props. The entry id stays empty, which is how Save recognises a new item.
Item NewItem(ItemKind kind)
{
    Item item;
    item.Kind = kind;
    item.FolderId = kind == ItemKind::Task ? TasksFolder : CalendarFolder;
    if (kind == ItemKind::Appointment) {
        for (const auto& e : kAppointment) {
            PropValue v;
            v.type = e.type;
            item.Props[e.name] = v;
        }
        item.Props["ReminderMinutesBeforeStart"].l = 15;
    } else {
        for (const auto& e : kTask) {
            PropValue v;
            v.type = e.type;
            item.Props[e.name] = v;
        }
        // A task's dates start as NoDate because the zero of a fresh value would itself be a valid
        // date.
        item.Props["StartDate"].d = NoDate;
        item.Props["DueDate"].d = NoDate;
        item.Props["ReminderTime"].d = NoDate;
        item.Props["Importance"].l = 1;
    }
    return item;
}

// Finds a property in any mixture of case and returns the schema's spelling, which is the key to
// use in Props. The outputs are set only when true is returned.
bool FindProperty(ItemKind kind, const std::string& name, std::string& canonical, PropValue::Type& type)
{
    auto look = [&](const SchemaEntry* b, const SchemaEntry* e) {
        for (; b != e; ++b)
            if (SameName(name, b->name)) {
                canonical = b->name;
                type = b->type;
                return true;
            }
        return false;
    };
    if (kind == ItemKind::Appointment)
        return look(std::begin(kAppointment), std::end(kAppointment));
    return look(std::begin(kTask), std::end(kTask));
}

std::string FolderEntryID(int32_t folder)
{
    char buf[16];
    // The folder number fills eight hex digits, so folder 9 appears as 00000009 and folder ids all
    // have the same length.
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(folder));
    return "00000000F01DE5A1B2C3D4E5F6A7B8C9" + std::string(buf) + "00000000";
}

std::string StoreID()
{
    return "0000000038A1BB1005E5101AA1BB08002B2A56C20000"
           "7374616E64696E2E707374";
}

// ---- records ---------------------------------------------------------------------------

std::string OutlookStore::ItemRecord(const Item& item)
{
    std::string r = "item id=" + Escape(item.EntryID) + " folder=" + std::to_string(item.FolderId) +
                    " kind=" + (item.Kind == ItemKind::Task ? "T" : "A") + " lmt=" + Num(item.LastModificationTime) +
                    " rec=" + (item.IsRecurring ? "1" : "0") + " rstate=" + std::to_string(item.RecurrenceState);
    for (const auto& [name, v] : item.Props) {
        r += " p." + name + "=";
        switch (v.type) {
        case PropValue::Text: r += Escape(v.text); break;
        case PropValue::Long:
        case PropValue::Bool: r += std::to_string(v.l); break;
        case PropValue::Date: r += Num(v.d); break;
        }
    }
    const RecurrencePattern& p = item.Pattern;
    r += " r.RecurrenceType=" + std::to_string(p.RecurrenceType) + " r.Interval=" + std::to_string(p.Interval) +
         " r.DayOfWeekMask=" + std::to_string(p.DayOfWeekMask) + " r.DayOfMonth=" + std::to_string(p.DayOfMonth) +
         " r.Instance=" + std::to_string(p.Instance) + " r.MonthOfYear=" + std::to_string(p.MonthOfYear) +
         " r.PatternStartDate=" + Num(p.PatternStartDate) + " r.PatternEndDate=" + Num(p.PatternEndDate) +
         " r.NoEndDate=" + (p.NoEndDate ? "1" : "0") + " r.Occurrences=" + std::to_string(p.Occurrences) +
         " r.StartTime=" + Num(p.StartTime) + " r.EndTime=" + Num(p.EndTime) +
         " r.Duration=" + std::to_string(p.Duration);
    // Name and value are escaped, so the two commas written here are the only ones in the field
    // and ParseItem can split on them.
    for (const auto& u : item.UserProperties)
        r += " u=" + Escape(u.Name) + "," + std::to_string(u.Type) + "," + Escape(u.Value);
    return Seal(r);
}

namespace {

// Reads one field of the pattern and returns false for an unknown name or a bad value, which makes
// the file unreadable. Numbers are only held to the range of their type; whether they make a
// sensible recurrence is not examined here.
bool ParsePatternField(RecurrencePattern& p, const std::string& key, const std::string& value)
{
    int64_t v = 0;
    double d = 0;
    auto num = [&](int32_t& field, int64_t lo, int64_t hi) {
        if (!ParseLong(value, lo, hi, v))
            return false;
        field = static_cast<int32_t>(v);
        return true;
    };
    auto date = [&](double& field) {
        if (!ParseDate(value, d))
            return false;
        field = d;
        return true;
    };
    if (key == "RecurrenceType")
        return num(p.RecurrenceType, INT32_MIN, INT32_MAX);
    if (key == "Interval")
        return num(p.Interval, INT32_MIN, INT32_MAX);
    if (key == "DayOfWeekMask")
        return num(p.DayOfWeekMask, INT32_MIN, INT32_MAX);
    if (key == "DayOfMonth")
        return num(p.DayOfMonth, INT32_MIN, INT32_MAX);
    if (key == "Instance")
        return num(p.Instance, INT32_MIN, INT32_MAX);
    if (key == "MonthOfYear")
        return num(p.MonthOfYear, INT32_MIN, INT32_MAX);
    if (key == "Occurrences")
        return num(p.Occurrences, INT32_MIN, INT32_MAX);
    if (key == "Duration")
        return num(p.Duration, INT32_MIN, INT32_MAX);
    if (key == "PatternStartDate")
        return date(p.PatternStartDate);
    if (key == "PatternEndDate")
        return date(p.PatternEndDate);
    if (key == "StartTime")
        return date(p.StartTime);
    if (key == "EndTime")
        return date(p.EndTime);
    if (key == "NoEndDate") {
        if (!ParseLong(value, 0, 1, v))
            return false;
        p.NoEndDate = v != 0;
        return true;
    }
    return false;
}

// One "item" record's fields (after "item ").
bool ParseItem(const std::string& body, Item& item, std::string& why)
{
    std::vector<std::string> tokens;
    // Skips the five characters of "item ". The loop also runs when at equals the size, so a
    // trailing or double space produces an empty field, which is refused below.
    size_t at = 5;
    while (at <= body.size()) {
        size_t sp = body.find(' ', at);
        if (sp == std::string::npos)
            sp = body.size();
        tokens.push_back(body.substr(at, sp - at));
        at = sp + 1;
    }
    bool haveId = false, haveFolder = false, haveKind = false;
    int64_t v = 0;
    // Property values are held back until all fields are read, because their types depend on the
    // kind, and the kind may come later in the record.
    std::vector<std::pair<std::string, std::string>> props;
    for (const std::string& t : tokens) {
        size_t eq = t.find('=');
        if (eq == std::string::npos || eq == 0) {
            why = "a field without a name";
            return false;
        }
        std::string key = t.substr(0, eq), value = t.substr(eq + 1);
        if (key == "id") {
            if (!Unescape(value, item.EntryID) || item.EntryID.empty() || item.EntryID.size() > 255) {
                why = "a bad entry id";
                return false;
            }
            haveId = true;
        } else if (key == "folder") {
            if (!ParseLong(value, 0, 1000, v) || !KnownFolder(v)) {
                why = "an unknown folder";
                return false;
            }
            item.FolderId = static_cast<int32_t>(v);
            haveFolder = true;
        } else if (key == "kind") {
            if (value != "A" && value != "T") {
                why = "an unknown item kind";
                return false;
            }
            ItemKind kind = value == "T" ? ItemKind::Task : ItemKind::Appointment;
            Item fresh = NewItem(kind);
            item.Kind = kind;
            // Starts from the defaults of the kind, so a record that lacks a property, for
            // instance one added to the schema later, still gives a complete item.
            item.Props = fresh.Props;
            haveKind = true;
        } else if (key == "lmt") {
            if (!ParseDate(value, item.LastModificationTime)) {
                why = "a bad modification time";
                return false;
            }
        } else if (key == "rec") {
            if (!ParseLong(value, 0, 1, v)) {
                why = "a bad recurring flag";
                return false;
            }
            item.IsRecurring = v != 0;
        } else if (key == "rstate") {
            if (!ParseLong(value, 0, 3, v)) {
                why = "a bad recurrence state";
                return false;
            }
            item.RecurrenceState = static_cast<int32_t>(v);
        } else if (key.rfind("p.", 0) == 0) {
            props.emplace_back(key.substr(2), value);
        } else if (key.rfind("r.", 0) == 0) {
            if (!ParsePatternField(item.Pattern, key.substr(2), value)) {
                why = "a bad pattern field " + key.substr(2);
                return false;
            }
        } else if (key == "u") {
            // Requires exactly two commas. In "Tag,1,red" they are at 3 and 5, which gives the
            // name "Tag", the type "1" and the value "red".
            size_t c1 = value.find(','), c2 = c1 == std::string::npos ? c1 : value.find(',', c1 + 1);
            if (c2 == std::string::npos || value.find(',', c2 + 1) != std::string::npos) {
                why = "a bad user property";
                return false;
            }
            UserProperty u;
            if (!Unescape(value.substr(0, c1), u.Name) || u.Name.empty() ||
                !ParseLong(value.substr(c1 + 1, c2 - c1 - 1), 0, 100, v) || !Unescape(value.substr(c2 + 1), u.Value)) {
                why = "a bad user property";
                return false;
            }
            u.Type = static_cast<int32_t>(v);
            if (item.UserProperties.size() >= kMaxUserProps) {
                why = "too many user properties";
                return false;
            }
            item.UserProperties.push_back(std::move(u));
        } else {
            why = "an unknown field " + key;
            return false;
        }
    }
    if (!haveId || !haveFolder || !haveKind) {
        why = "an item without id, folder or kind";
        return false;
    }
    // A task belongs in the tasks folder and an appointment outside it; the deleted items take
    // both. An appointment in the tasks folder compares false with true, differs, and is refused.
    if ((item.Kind == ItemKind::Task) != (item.FolderId == TasksFolder) && item.FolderId != DeletedItems) {
        why = "an item in the folder of the other kind";
        return false;
    }
    for (const auto& [name, value] : props) {
        std::string canonical;
        PropValue::Type type;
        // FindProperty ignores case, so the second test is needed to insist on the schema's
        // spelling in files.
        if (!FindProperty(item.Kind, name, canonical, type) || canonical != name) {
            why = "an unknown property " + name;
            return false;
        }
        PropValue& p = item.Props[canonical];
        bool ok = true;
        switch (type) {
        case PropValue::Text: ok = Unescape(value, p.text); break;
        case PropValue::Long:
            ok = ParseLong(value, INT32_MIN, INT32_MAX, v);
            p.l = static_cast<int32_t>(v);
            break;
        case PropValue::Bool:
            ok = ParseLong(value, 0, 1, v);
            p.l = static_cast<int32_t>(v);
            break;
        case PropValue::Date: ok = ParseDate(value, p.d); break;
        }
        if (!ok) {
            why = "a bad value of " + name;
            return false;
        }
    }
    return true;
}

}   // namespace

// Replays a whole file into the output arguments and returns 0, or 1 with a message naming the
// line. The outputs are reset first but hold a partial state after a failure, so the caller must
// discard them.
int OutlookStore::Parse(const std::string& text, std::map<std::string, Item>& items,
                        std::map<int32_t, std::vector<std::string>>& order, double& clockStart, int32_t& clockStep,
                        uint64_t& nextId, size_t& records, std::string& error)
{
    items.clear();
    order.clear();
    clockStart = 0;
    clockStep = 0;
    nextId = 1;
    records = 0;
    if (text.size() > kMaxFile) {
        error = "the Outlook stand-in's file is too large";
        return 1;
    }
    const size_t headerLen = sizeof kHeader - 1;
    if (text.compare(0, headerLen, kHeader) != 0) {
        error = "the file is not an Outlook stand-in store (line 1)";
        return 1;
    }
    size_t at = headerLen;
    size_t lineNo = 1;
    auto fail = [&](const std::string& why) {
        error = "the Outlook stand-in's file is damaged at line " + std::to_string(lineNo) + ": " + why;
        return 1;
    };
    while (at < text.size()) {
        ++lineNo;
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            break;   // a record cut short by the end of its writer: it was never reported done
        // Measured without the newline, and before the line is copied.
        if (nl - at > kMaxLine)
            return fail("the line is too long");
        std::string line = text.substr(at, nl - at), body;
        at = nl + 1;
        if (!Unseal(line, body))
            return fail("the check sum does not match");
        ++records;
        if (body.rfind("item ", 0) == 0) {
            Item item;
            std::string why;
            if (!ParseItem(body, item, why))
                return fail(why);
            uint64_t n = 0;
            // Keeps the counter above every id seen, including ids that a later record removes.
            // After an item with counter 26 the next id is 27, so an id is not given to a second
            // item.
            if (EntryCounter(item.EntryID, n) && n >= nextId)
                nextId = n + 1;
            auto old = items.find(item.EntryID);
            if (old != items.end()) {
                auto& list = order[old->second.FolderId];
                list.erase(std::find(list.begin(), list.end(), item.EntryID));
            } else if (items.size() >= kMaxItems) {
                return fail("too many items");
            }
            order[item.FolderId].push_back(item.EntryID);
            items[item.EntryID] = std::move(item);
        } else if (body.rfind("gone ", 0) == 0) {
            std::string id;
            if (!Unescape(body.substr(5), id))
                return fail("a bad entry id");
            auto old = items.find(id);
            // Removing an item that is not there means that records are missing or out of order,
            // so it counts as damage.
            if (old == items.end())
                return fail("an unknown item removed");
            auto& list = order[old->second.FolderId];
            // Erasing needs a position that was found; this holds because each id in the map
            // stands in the list of the folder its item names. Any change to one must be matched
            // in the other.
            list.erase(std::find(list.begin(), list.end(), id));
            items.erase(old);
        } else if (body.rfind("clock ", 0) == 0) {
            // In "clock 45000 60" the second space is at 11, giving the start 45000 and a step of
            // 60 seconds; at most one day is accepted as the step.
            size_t sp = body.find(' ', 6);
            int64_t step = 0;
            if (sp == std::string::npos || !ParseDate(body.substr(6, sp - 6), clockStart) ||
                !ParseLong(body.substr(sp + 1), 0, 86400, step))
                return fail("a bad clock");
            clockStep = static_cast<int32_t>(step);
        } else if (body.rfind("next ", 0) == 0) {
            int64_t n = 0;
            if (!ParseLong(body.substr(5), 1, INT64_MAX, n))
                return fail("a bad counter");
            // Can only raise the counter, so it does not matter whether this record comes before
            // or after the items.
            if (static_cast<uint64_t>(n) > nextId)
                nextId = static_cast<uint64_t>(n);
        } else {
            return fail("an unknown record");
        }
    }
    return 0;
}

// ---- the store ---------------------------------------------------------------------------

namespace {

// A variable of the process's environment (on Windows read from the process itself, so an
// in-process server sees what its host set at any time before it was loaded).
std::string Environment(const char* name)
{
#ifdef _WIN32
    char buf[4096];
    // On success n excludes the terminator; when the buffer is too small it is the size needed. A
    // value that does not fit is therefore treated like a variable that is not set.
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
#else
    const char* v = std::getenv(name);
    return v ? v : "";
#endif
}

}   // namespace

// Creates the store on first use from the environment. It is deliberately reachable only through a
// pointer that is never deleted, so it still exists while other static objects are destroyed at
// exit. A failure is not reported here but kept in m_error.
OutlookStore& OutlookStore::Instance()
{
    static OutlookStore* store = [] {
        auto* s = new OutlookStore();
        std::string path = Environment("TIDORA_OUTLOOK_STORE");
        std::string error;
        if (!path.empty() && s->Open(path, error) != 0)
            s->m_error = error;
        std::string faults = Environment("TIDORA_OUTLOOK_FAULTS");
        // Armed after the file was opened. A text that is not understood also ends up in m_error,
        // so saves fail with that message and do not run without the intended faults.
        if (!faults.empty() && OutlookFaults::ArmFromText(faults, error) != 0)
            s->m_error = error;
        return s;
    }();
    return *store;
}

// Replaces the current contents with those of the file, or with an empty store kept in memory only
// when the path is empty. On failure it returns 1, keeps the message in m_error and clears the
// path, so nothing is written to a file that was refused.
int OutlookStore::Open(const std::string& path, std::string& error)
{
    if (JournalFile()) {
        std::fclose(JournalFile());
        JournalFile() = nullptr;
    }
    m_items.clear();
    m_order.clear();
    m_nextId = 1;
    m_records = 0;
    m_clockSet = false;
    m_clock = 0;
    m_step = 0;
    m_error.clear();
    m_path = path;
    if (path.empty())
        return 0;
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
            // Checked after each block, so reading stops at most 64 KiB past the limit.
            if (text.size() > kMaxFile) {
                std::fclose(f);
                error = m_error = "the Outlook stand-in's file is too large";
                m_path.clear();
                return 1;
            }
        }
        std::fclose(f);
    }
    // An empty file, or one whose header was cut short by a killed writer, starts afresh.
    bool rewrite = text.size() < sizeof kHeader - 1 && std::string(kHeader).compare(0, text.size(), text) == 0;
    if (!rewrite) {
        double start = 0;
        int32_t step = 0;
        if (Parse(text, m_items, m_order, start, step, m_nextId, m_records, error) != 0) {
            m_items.clear();
            m_order.clear();
            m_error = error;
            m_path.clear();
            return 1;
        }
        // Parse leaves 0 when the file has no clock record, and the store then follows the real
        // time.
        if (start != 0) {
            m_clockSet = true;
            m_step = step;
            m_clock = start;
            // The clock record holds the time at which it was written and not the saves since, so
            // the position is recovered from the items. With start 45000, step 60 and a newest
            // item 120 seconds later, the clock resumes at 180 seconds past the start.
            if (step > 0)
                for (const auto& [id, item] : m_items)
                    m_clock = std::max(m_clock, item.LastModificationTime + step / 86400.0);
        }
        // A newline is certain to be found, because Parse has already accepted the header line.
        size_t cut = text.rfind('\n');
        if (cut + 1 != text.size()) {
            // Drop the record its writer never finished.
            text.resize(cut + 1);
            rewrite = true;
        }
    }
    if (rewrite) {
        // The repaired text goes to a second file that then replaces the first, so being stopped
        // in the middle leaves the original as it was.
        std::string tmp = path + ".tmp";
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        const std::string& content = text.size() < sizeof kHeader - 1 ? std::string(kHeader) : text;
        if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size() || !FlushToDisk(f)) {
            if (f)
                std::fclose(f);
            error = m_error = "the Outlook stand-in's file could not be written: " + path;
            m_path.clear();
            return 1;
        }
        std::fclose(f);
        if (!ReplaceFile(tmp, path)) {
            error = m_error = "the Outlook stand-in's file could not be replaced: " + path;
            m_path.clear();
            return 1;
        }
    }
    // In append mode every write goes to the end of the file, behind the complete records just
    // read.
    JournalFile() = std::fopen(path.c_str(), "ab");
    if (!JournalFile()) {
        error = m_error = "the Outlook stand-in's file could not be opened: " + path;
        m_path.clear();
        return 1;
    }
    return 0;
}

// Empties the store and, if it has a file, starts that file again with only the header; a fixed
// clock is forgotten too. The handle is closed before the removal because Windows does not
// normally delete an open file.
void OutlookStore::Reset()
{
    std::string path = m_path, error;
    if (!path.empty()) {
        if (JournalFile()) {
            std::fclose(JournalFile());
            JournalFile() = nullptr;
        }
        std::remove(path.c_str());
    }
    Open(path, error);
}

// Adds one sealed record and returns 1 if that fails. A store without a path succeeds without
// writing, which is why callers need no separate case for it.
int OutlookStore::Append(const std::string& record, std::string& error)
{
    if (!m_error.empty()) {
        error = m_error;
        return 1;
    }
    if (m_path.empty())
        return 0;
    std::FILE* f = JournalFile();
    // Flushing after each record passes it to the system, so it survives the sudden end of this
    // process, such as the one CheckCall can cause.
    if (!f || std::fwrite(record.data(), 1, record.size(), f) != record.size() || std::fflush(f) != 0) {
        error = "the Outlook stand-in's file could not be written: " + m_path;
        return 1;
    }
    ++m_records;
    return MaybeCompact(error);
}

int OutlookStore::MaybeCompact(std::string& error)
{
    // Rewriting starts only when superseded records outweigh the living ones: with 100 items at
    // 256 records, with 200 items at 401. The lower bound spares small files from frequent
    // rewriting.
    if (m_records < 256 || m_records <= 2 * m_items.size())
        return 0;
    std::string tmp = m_path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "the Outlook stand-in's file could not be compacted: " + tmp;
        return 1;
    }
    std::string text = kHeader;
    size_t records = 0;
    if (m_clockSet) {
        text += Seal("clock " + Num(m_clock) + " " + std::to_string(m_step));
        ++records;
    }
    // The records of removed items are left out of the new file, and with them the evidence that
    // their ids were used; this record carries the counter across.
    text += Seal("next " + std::to_string(m_nextId));
    ++records;
    for (int32_t folder : {CalendarFolder, TasksFolder, DeletedItems})
        for (const std::string& id : m_order[folder]) {
            text += ItemRecord(m_items[id]);
            ++records;
        }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && FlushToDisk(f);
    std::fclose(f);
    if (!ok) {
        std::remove(tmp.c_str());
        error = "the Outlook stand-in's file could not be compacted: " + tmp;
        return 1;
    }
    // Closed before the replacement, since Windows does not normally replace a file that is open
    // through this handle.
    std::fclose(JournalFile());
    JournalFile() = nullptr;
    if (!ReplaceFile(tmp, m_path)) {
        error = "the Outlook stand-in's file could not be replaced: " + m_path;
        // The old file is still in place after a failed replacement, so it is opened again for
        // later records.
        JournalFile() = std::fopen(m_path.c_str(), "ab");
        return 1;
    }
    JournalFile() = std::fopen(m_path.c_str(), "ab");
    if (!JournalFile()) {
        error = "the Outlook stand-in's file could not be opened: " + m_path;
        return 1;
    }
    m_records = records;
    return 0;
}

// Fixes the store's time. It then stands still except that each successful Save moves it by the
// step; a negative step counts as 0, which gives all saves the same time.
void OutlookStore::SetClock(double start, int32_t stepSeconds)
{
    m_clockSet = true;
    m_clock = start;
    m_step = std::max<int32_t>(0, stepSeconds);
    std::string error;
    Append(Seal("clock " + Num(m_clock) + " " + std::to_string(m_step)), error);
}

// Returns local time as an OLE date: whole days since 1899-12-30 with the time of day as the
// fraction. Reading a fixed clock does not advance it.
double OutlookStore::Now() const
{
    if (m_clockSet)
        return m_clock;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    // The epoch of 1970 lies 25569 days after the OLE one, so 1970-01-02 at 06:00 gives 25570.25.
    int64_t days =
        DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) -
        DaysFromCivil(1899, 12, 30);
    return static_cast<double>(days) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

// Stores the item and keeps the folder lists in step: an item that stays in its folder keeps its
// position, one that changes folder goes to the end of the new list. Unplace must run before the
// map entry is overwritten, because it reads the old folder from there.
void OutlookStore::Place(const Item& item)
{
    auto old = m_items.find(item.EntryID);
    if (old != m_items.end()) {
        if (old->second.FolderId != item.FolderId) {
            Unplace(item.EntryID);
            m_order[item.FolderId].push_back(item.EntryID);
        }
    } else {
        m_order[item.FolderId].push_back(item.EntryID);
    }
    m_items[item.EntryID] = item;
}

// Removes the id from its folder's list only; the item itself stays in the map. An unknown id is
// ignored.
void OutlookStore::Unplace(const std::string& entryId)
{
    auto it = m_items.find(entryId);
    if (it == m_items.end())
        return;
    auto& list = m_order[it->second.FolderId];
    auto at = std::find(list.begin(), list.end(), entryId);
    if (at != list.end())
        list.erase(at);
}

// Stores a new or changed item and updates the caller's copy with its id, time and folder. Work is
// done on a copy and the maps, counter and clock follow only after Append succeeded, so on failure
// the caller's item and the store's items are unchanged.
int OutlookStore::Save(Item& item, std::string& error)
{
    if (!m_error.empty()) {
        error = m_error;
        return 1;
    }
    // Comes after the check of the store's own error, so attempts on a store that could not be
    // opened do not use up an armed save fault.
    if (OutlookFaults::CheckSave(error) != 0)
        return 1;
    Item stored = item;
    if (stored.EntryID.empty())
        stored.EntryID = MakeEntryID(m_nextId);
    else if (m_items.find(stored.EntryID) == m_items.end()) {
        error = "the item was deleted (0x8004010A)";
        return 1;
    } else
        stored.FolderId = m_items[stored.EntryID].FolderId;   // a move made meanwhile stays
    double now = Now();
    stored.LastModificationTime = now;
    // Keeps flag and state consistent: a recurring item has at least state 1, any other has 0.
    stored.RecurrenceState = stored.IsRecurring ? std::max(1, stored.RecurrenceState) : 0;
    if (Append(ItemRecord(stored), error) != 0)
        return 1;
    // Tests the caller's item, which still has no id at this point, and not the copy, which
    // already received one.
    if (item.EntryID.empty())
        ++m_nextId;
    if (m_clockSet)
        m_clock = now + m_step / 86400.0;
    Place(stored);
    item = stored;
    return 0;
}

// Deletes in two stages: the first call moves the item to the deleted items, a second one removes
// it for good. An item never saved has no id and succeeds without any effect.
int OutlookStore::Delete(Item& item, std::string& error)
{
    if (!m_error.empty()) {
        error = m_error;
        return 1;
    }
    if (item.EntryID.empty())
        return 0;
    auto it = m_items.find(item.EntryID);
    if (it == m_items.end()) {
        error = "the item was not found (0x8004010F)";
        return 1;
    }
    if (it->second.FolderId == DeletedItems) {
        if (Append(Seal("gone " + Escape(item.EntryID)), error) != 0)
            return 1;
        // Must come before the erase, since Unplace looks up the folder through the map. The
        // caller's copy keeps its id, so saving it later is answered with the error for a deleted
        // item.
        Unplace(item.EntryID);
        m_items.erase(item.EntryID);
        return 0;
    }
    // Starts from the stored item and not the caller's, so unsaved changes are not written by a
    // deletion; the modification time also stays.
    Item moved = it->second;
    moved.FolderId = DeletedItems;
    if (Append(ItemRecord(moved), error) != 0)
        return 1;
    Place(moved);
    item.FolderId = DeletedItems;
    return 0;
}

bool OutlookStore::Find(const std::string& entryId, Item& item) const
{
    auto it = m_items.find(entryId);
    if (it == m_items.end())
        return false;
    item = it->second;
    return true;
}

// Returns copies in the order of the folder's list, so changes to them reach the store only
// through Save. The at call relies on every listed id having an item.
std::vector<Item> OutlookStore::Items(int32_t folder) const
{
    std::vector<Item> out;
    auto list = m_order.find(folder);
    if (list != m_order.end())
        for (const std::string& id : list->second)
            out.push_back(m_items.at(id));
    return out;
}

size_t OutlookStore::Count(int32_t folder) const
{
    auto list = m_order.find(folder);
    return list == m_order.end() ? 0 : list->second.size();
}

// The index counts from 0 here, while the object model's Item counts from 1. An index past the end
// returns false and leaves the item alone.
bool OutlookStore::ItemAt(int32_t folder, size_t index, Item& item) const
{
    auto list = m_order.find(folder);
    if (list == m_order.end() || index >= list->second.size())
        return false;
    item = m_items.at(list->second[index]);
    return true;
}

std::string OutlookStore::Copy(const std::string& entryId)
{
    Item item;
    if (!Find(entryId, item))
        return {};
    // Without an id Save treats the item as new and assigns one, while the folder is kept. The
    // copy thus gets a new modification time and counts as a save for the armed faults; failure
    // gives an empty id.
    item.EntryID.clear();
    std::string error;
    if (Save(item, error) != 0)
        return {};
    return item.EntryID;
}

// Changes only the folder. It does not go through Save, so the modification time and the clock
// stay and no save fault is counted; an unknown item or folder returns 1.
int OutlookStore::Move(const std::string& entryId, int32_t folder)
{
    auto it = m_items.find(entryId);
    if (it == m_items.end() || !KnownFolder(folder))
        return 1;
    Item moved = it->second;
    moved.FolderId = folder;
    std::string error;
    if (Append(ItemRecord(moved), error) != 0)
        return 1;
    Place(moved);
    return 0;
}

// ---- faults ------------------------------------------------------------------------------

namespace {

// Countdowns of 0 are switched off, and exitAt is an absolute call number that is off at 0.
struct FaultState {
    int saveCountdown = 0;
    std::vector<std::string> vanished;
    std::map<std::string, int> callCountdown;
    int64_t calls = 0;
    int64_t exitAt = 0;
};

FaultState& Faults()
{
    static FaultState state;
    return state;
}

}   // namespace

void OutlookFaults::Clear()
{
    // The number of calls survives the reset, so Calls keeps counting over the whole process while
    // everything armed is dropped.
    int64_t calls = Faults().calls;
    Faults() = FaultState();
    Faults().calls = calls;
}

void OutlookFaults::FailSave(int nth)
{
    Faults().saveCountdown = nth;
}
void OutlookFaults::Vanish(const std::string& entryId)
{
    // Only notes the id. The item stays in the store and its file; a caller that wants it to
    // appear missing has to ask Vanished.
    Faults().vanished.push_back(entryId);
}
void OutlookFaults::FailCall(const std::string& member, int nth)
{
    // Stored in lower case because CheckCall looks members up that way. Arming the same member
    // again replaces its countdown.
    Faults().callCountdown[Lower(member)] = nth;
}
void OutlookFaults::ExitAt(int64_t call)
{
    // Counted from now: after 10 calls, ExitAt(3) sets 13, and the third call from here ends the
    // process.
    Faults().exitAt = Faults().calls + call;
}
int64_t OutlookFaults::Calls()
{
    return Faults().calls;
}

bool OutlookFaults::Vanished(const std::string& entryId)
{
    const auto& v = Faults().vanished;
    return std::find(v.begin(), v.end(), entryId) != v.end();
}

// Counts the call, then applies the exit and the failure armed for this member, in that order.
// Returns 1 with a message when the call is to fail.
int OutlookFaults::CheckCall(const std::string& member, std::string& error)
{
    FaultState& f = Faults();
    ++f.calls;
    // _Exit runs no destructors or exit handlers, so the process ends much as if it had been
    // killed.
    if (f.exitAt > 0 && f.calls == f.exitAt)
        std::_Exit(86);
    auto it = f.callCountdown.find(Lower(member));
    // With a countdown of 2 the first call lowers it to 1 and the second to 0 and fails. At 0 the
    // test for a positive value stops it, so each armed failure happens once.
    if (it != f.callCountdown.end() && it->second > 0 && --it->second == 0) {
        error = "the call failed (0x80004005)";
        return 1;
    }
    return 0;
}

int OutlookFaults::CheckSave(std::string& error)
{
    FaultState& f = Faults();
    // Works like the countdown in CheckCall, but counts saves that reach the store, including
    // those made by Copy.
    if (f.saveCountdown > 0 && --f.saveCountdown == 0) {
        error = "the item could not be saved (0x80040109)";
        return 1;
    }
    return 0;
}

// Reads a comma-separated list such as "save=2,fail=Delete:1,exit=40" and arms each entry as it
// goes. Empty entries are skipped; at the first one not understood it returns 1, and those before
// it remain armed.
int OutlookFaults::ArmFromText(const std::string& text, std::string& error)
{
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        std::string part = text.substr(at, comma - at);
        at = comma + 1;
        if (part.empty())
            continue;
        size_t eq = part.find('=');
        std::string key = eq == std::string::npos ? part : part.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
        int64_t n = 0;
        if (key == "save" && ParseLong(value, 1, INT32_MAX, n)) {
            FailSave(static_cast<int>(n));
        } else if (key == "vanish" && !value.empty()) {
            Vanish(value);
        } else if (key == "exit" && ParseLong(value, 1, INT64_MAX / 2, n)) {
            ExitAt(n);
        } else if (key == "fail" && value.find(':') != std::string::npos &&
                   ParseLong(value.substr(value.find(':') + 1), 1, INT32_MAX, n)) {
            // Splits at the first colon, so "Delete:1" makes the first call of the member Delete
            // fail.
            FailCall(value.substr(0, value.find(':')), static_cast<int>(n));
        } else {
            error = "TIDORA_OUTLOOK_FAULTS: not understood: " + part;
            return 1;
        }
    }
    return 0;
}

}   // namespace outlook
