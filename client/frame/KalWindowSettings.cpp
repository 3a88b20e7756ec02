/*
 * Turns the window's named text settings into typed values and back, driven by one table that
 * gives each pane option its kind and default. The constructor fills the option map from that
 * table; a read then replaces an entry when the stored text yields a value, so defaults and
 * earlier values survive empty settings. Reading and writing walk two separate name orders and
 * look up the kind to pick the conversion, while the two synchronisation dates are handled apart
 * because they are no table entries. The text rules come in pairs, so a change to one side must
 * suit the other.
 */
#include "KalWindowSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

// Selects the text conversion in ReadOptions and WriteOptions. DoneTick is Done plus the word for
// 3, OneLine is a yes/no stored inverted, and Clamped is a number forced into 1 to 20 when it is
// read.
enum class Kind { YesNo, Number, Done, DoneTick, OneLine, Clamped };

// The default is in the form the map holds, not the stored text: the OneLine default 1 is written
// as "Nein".
struct OptionDef {
    const char* base;
    Kind kind;
    int32_t def;
};

// Every pane option with its kind and the value it keeps when never set.
const OptionDef kOptions[] = {
    {"TagEintragMinuten", Kind::Number, 30},
    {"TagAktualisierenSek", Kind::Number, 60},
    {"TagShowWied", Kind::YesNo, 1},
    {"TagSicherheitMaus", Kind::YesNo, 0},
    {"TagSicherheitTastatur", Kind::YesNo, 0},
    {"TagSicherheitLoeschen", Kind::YesNo, 1},
    {"TagDoubleProperty", Kind::YesNo, 0},
    {"TagGraueTrennlinien", Kind::YesNo, 1},
    {"TagRahmenUmTermin", Kind::YesNo, 0},
    {"TagShowAlarm", Kind::YesNo, 1},
    {"TagShowMnr", Kind::YesNo, 1},
    {"TagShowAsk", Kind::YesNo, 1},
    {"TagShowNotiz", Kind::YesNo, 1},
    {"TagShowPrivat", Kind::YesNo, 1},
    {"TagAutoZumo", Kind::YesNo, 0},
    {"TagAutoFendral", Kind::YesNo, 0},
    {"TagAutoTarv", Kind::Number, 0},
    {"TagEntrySize", Kind::Number, 20},
    {"TagStartAt", Kind::Number, 480},
    {"TagPrintOnlyActual", Kind::YesNo, 0},
    {"TagPrintUseColors", Kind::YesNo, 0},
    {"TagPrintStartMinute", Kind::Number, 480},
    {"TagPrintStopMinute", Kind::Number, 1080},
    {"TagErledigtDisplay", Kind::Done, 0},
    {"VollAufAktualisierenSek", Kind::Number, 60},
    {"VollAufSpalten", Kind::Clamped, 3},
    {"VollAufZeilen", Kind::Clamped, 2},
    {"AufShowWied", Kind::YesNo, 1},
    {"AufShowAlarm", Kind::YesNo, 1},
    {"AufShowMnr", Kind::YesNo, 1},
    {"AufShowAsk", Kind::YesNo, 1},
    {"AufShowPrioritaet", Kind::YesNo, 1},
    {"AufShowNotiz", Kind::YesNo, 1},
    {"AufShowPrivat", Kind::YesNo, 1},
    {"AufSicherheitLoeschen", Kind::YesNo, 1},
    {"AufSicherheitTastatur", Kind::YesNo, 0},
    {"AufShowEndedIfNotErledigt", Kind::YesNo, 1},
    {"AufDoubleProperty", Kind::YesNo, 0},
    {"AufFontHeight", Kind::Number, 12},
    {"AufErledigtDisplay", Kind::DoneTick, 0},
    {"WochEintragMinuten", Kind::Number, 30},
    {"WochAktualisierenSek", Kind::Number, 60},
    {"WochShowWied", Kind::YesNo, 1},
    {"WochSicherheitMaus", Kind::YesNo, 0},
    {"WochSicherheitTastatur", Kind::YesNo, 0},
    {"WochSicherheitLoeschen", Kind::YesNo, 1},
    {"WochDoubleProperty", Kind::YesNo, 0},
    {"WochGraueTrennlinien", Kind::YesNo, 1},
    {"WochRahmenUmTermin", Kind::YesNo, 0},
    {"WochShowAlarm", Kind::YesNo, 1},
    {"WochShowMnr", Kind::YesNo, 1},
    {"WochShowAsk", Kind::YesNo, 1},
    {"WochShowNotiz", Kind::YesNo, 1},
    {"WochShowPrivat", Kind::YesNo, 1},
    {"WochAutoZumo", Kind::YesNo, 0},
    {"WochAutoFendral", Kind::YesNo, 0},
    {"WochAutoTarv", Kind::Number, 0},
    {"WochEntrySize", Kind::Number, 14},
    {"WochStartAt", Kind::Number, 480},
    // Kept as the two-line flag; the stored word says "one line".
    {"WochAnsichtZeile1", Kind::OneLine, 1},
    {"WochBreiteKal", Kind::Number, 60},
    {"WochBreiteTag", Kind::Number, 100},
    {"WochEreignisZeilen", Kind::Number, 2},
    {"WochPrintOnlyActual", Kind::YesNo, 0},
    {"WochPrintUseColors", Kind::YesNo, 0},
    {"WochPrintEreignisse", Kind::YesNo, 1},
    {"WochPrintQuerformat", Kind::YesNo, 1},
    {"WochPrintStartMinute", Kind::Number, 480},
    {"WochPrintStopMinute", Kind::Number, 1080},
    {"WochPrintSeitenX", Kind::Number, 1},
    {"WochPrintSeitenY", Kind::Number, 1},
    {"WochPrintOneRow", Kind::YesNo, 0},
    {"WochErledigtDisplay", Kind::Done, 0},
    {"SyncAufgaben", Kind::YesNo, 1},
    {"SyncEreignisse", Kind::YesNo, 1},
    {"SyncTermine", Kind::YesNo, 1},
    {"SyncPrivat", Kind::YesNo, 0},
    {"SyncCreateTidora", Kind::YesNo, 1},
    {"SyncCreateOutlook", Kind::YesNo, 1},
    {"SyncDeleteTidora", Kind::YesNo, 0},
    {"SyncDeleteOutlook", Kind::YesNo, 0},
    {"SyncKalId", Kind::Number, 0},
    {"SyncOption", Kind::Number, 0},
    {"DayTabShowEreignis", Kind::YesNo, 1},
    {"DayTabShowTermin", Kind::YesNo, 1},
    {"DayTabShowMode", Kind::Number, 1},
};

// The two dates of the synchronisation stand in the orders under these names.
const char* const kSyncFrom = "SyncVon";
const char* const kSyncTo = "SyncBis";

// Reading order: the order of kOptions with the dates after "SyncOption".
std::vector<std::string> ReadOrder()
{
    std::vector<std::string> order;
    for (const OptionDef& def : kOptions) {
        // The dates hang on this entry's place in the table, so moving it moves them too. As the
        // table stands the order runs "SyncOption", "SyncVon", "SyncBis", "DayTabShowEreignis".
        if (std::strcmp(def.base, "DayTabShowEreignis") == 0) {
            order.push_back(kSyncFrom);
            order.push_back(kSyncTo);
        }
        order.push_back(def.base);
    }
    return order;
}

// Differs from the reading order, for example "VollAufZeilen" comes before "VollAufSpalten" here.
// Apart from the dates, a name listed here must also stand in kOptions, since WriteOptions uses
// its table entry unchecked. An option added to kOptions alone would be read but not written back.
const char* const kWriteOrder[] = {
    "TagEintragMinuten",
    "TagAktualisierenSek",
    "TagShowWied",
    "TagShowAlarm",
    "TagShowMnr",
    "TagShowAsk",
    "TagShowNotiz",
    "TagShowPrivat",
    "TagSicherheitMaus",
    "TagSicherheitTastatur",
    "TagSicherheitLoeschen",
    "TagDoubleProperty",
    "TagGraueTrennlinien",
    "TagRahmenUmTermin",
    "TagAutoZumo",
    "TagAutoFendral",
    "TagAutoTarv",
    "TagEntrySize",
    "TagStartAt",
    "TagPrintOnlyActual",
    "TagPrintUseColors",
    "TagPrintStartMinute",
    "TagPrintStopMinute",
    "TagErledigtDisplay",
    "VollAufAktualisierenSek",
    "VollAufZeilen",
    "VollAufSpalten",
    "AufShowWied",
    "AufShowAlarm",
    "AufShowMnr",
    "AufShowAsk",
    "AufShowPrioritaet",
    "AufShowNotiz",
    "AufShowPrivat",
    "AufSicherheitLoeschen",
    "AufSicherheitTastatur",
    "AufShowEndedIfNotErledigt",
    "AufDoubleProperty",
    "AufFontHeight",
    "AufErledigtDisplay",
    "WochEintragMinuten",
    "WochAktualisierenSek",
    "WochShowWied",
    "WochShowAlarm",
    "WochShowMnr",
    "WochShowAsk",
    "WochShowNotiz",
    "WochShowPrivat",
    "WochSicherheitMaus",
    "WochSicherheitTastatur",
    "WochSicherheitLoeschen",
    "WochDoubleProperty",
    "WochGraueTrennlinien",
    "WochRahmenUmTermin",
    "WochAutoZumo",
    "WochAutoFendral",
    "WochAutoTarv",
    "WochEntrySize",
    "WochStartAt",
    "WochAnsichtZeile1",
    "WochBreiteKal",
    "WochBreiteTag",
    "WochEreignisZeilen",
    "WochPrintOnlyActual",
    "WochPrintUseColors",
    "WochPrintEreignisse",
    "WochPrintQuerformat",
    "WochPrintOneRow",
    "WochPrintStartMinute",
    "WochPrintStopMinute",
    "WochPrintSeitenX",
    "WochPrintSeitenY",
    "WochErledigtDisplay",
    "SyncAufgaben",
    "SyncEreignisse",
    "SyncTermine",
    "SyncPrivat",
    "SyncCreateTidora",
    "SyncCreateOutlook",
    "SyncDeleteTidora",
    "SyncDeleteOutlook",
    "SyncKalId",
    "SyncOption",
    kSyncFrom,
    kSyncTo,
    "DayTabShowEreignis",
    "DayTabShowTermin",
    "DayTabShowMode",
};

// Compares the text, not the pointers. The two date names yield null, which is why both loops deal
// with them before they call this.
const OptionDef* FindDef(const std::string& base)
{
    for (const OptionDef& def : kOptions)
        if (base == def.base)
            return &def;
    return nullptr;
}

}   // namespace

std::string KalSettingEnding::Text() const
{
    return perUser ? "User" + std::to_string(loginId) : "Platz" + std::to_string(platzKey);
}

// The reminder flag names already begin with "Platz", so the workstation form adds the bare key:
// key 5 gives "PlatzAlarmEMail5", while login 7 gives "PlatzAlarmEMailUser7".
std::string KalSettingEnding::AlarmText() const
{
    return perUser ? "User" + std::to_string(loginId) : std::to_string(platzKey);
}

namespace KalSettingValue {

bool ReadYesNo(const std::string& value, int32_t& target)
{
    if (value.empty())
        return false;
    // Case matters: "Ja" gives 1, but "ja" gives 0 just like "Nein".
    target = value[0] == 'J' ? 1 : 0;
    return true;
}

bool ReadNumber(const std::string& value, int32_t& target)
{
    if (value.empty())
        return false;
    // Text without leading digits counts as a value: "abc" stores 0 and returns true, and "12x"
    // stores 12. Only an empty text keeps the old number.
    target = int32_t(std::atol(value.c_str()));
    return true;
}

bool ReadReal(const std::string& value, double& target)
{
    if (value.empty())
        return false;
    // No range is applied here, so a stored fraction reaches the layout as it was written.
    target = std::atof(value.c_str());
    return true;
}

bool ReadDate(const std::string& value, XDatum& target)
{
    // The length test also keeps the substr calls below within the text. The separators are not
    // looked at: "05.03.2024" and "05-03-2024" both give day 5, month 3, year 2024.
    if (value.size() < 10)
        return false;
    int day = std::atoi(value.substr(0, 2).c_str());
    int month = std::atoi(value.substr(3, 2).c_str());
    int year = std::atoi(value.substr(6).c_str());
    target.Set(day, month, year);
    return true;
}

// Words must match exactly, including case. Without withTick, "NurHaken" counts as an unknown word
// and the target stays.
bool ReadDone(const std::string& value, int32_t& target, bool withTick)
{
    if (value == "Durchgestrichen")
        target = 0;
    else if (value == "Grau")
        target = 1;
    else if (value == "Nichtanzeigen")
        target = 2;
    else if (withTick && value == "NurHaken")
        target = 3;
    else
        return false;
    return true;
}

bool ReadPlacement(const std::string& value, KalPlacement& target)
{
    if (value.empty())
        return false;
    std::istringstream in(value);
    std::string word;
    // A text of blanks alone ends here, before anything in the target has changed.
    if (!(in >> word))
        return false;
    target.maximized = !(word[0] == 'N' || word[0] == 'n');
    // The order of these pointers is the order in which Placement prints the numbers. Once one
    // number is missing the stream stays failed, so the rest read 0 too: "MAX 10" gives left 10
    // and top, right and bottom 0.
    long* parts[4] = {&target.left, &target.top, &target.right, &target.bottom};
    for (long* part : parts) {
        std::string number;
        *part = (in >> number) ? std::atol(number.c_str()) : 0;
    }
    return true;
}

std::string YesNo(int32_t value)
{
    // Any value other than 0 counts as yes, so 5 is written as "Ja" and read back as 1.
    return value ? "Ja" : "Nein";
}
std::string Number(long value)
{
    return std::to_string(value);
}

std::string Real(double value)
{
    char text[64];
    // Prints six decimals, so 0.75 becomes "0.750000" and finer digits are lost on the way through
    // the settings.
    std::snprintf(text, sizeof text, "%lf", value);
    return text;
}

std::string Date(XDatum date)
{
    // WriteOptions still stores this empty text, which ReadDate later refuses, so the date then
    // keeps the value it had before the read.
    if (!date.IsValid())
        return std::string();
    char text[32];
    // The zero padding gives the ten characters ReadDate asks for and puts month and year at its
    // fixed positions: 5 March 2024 becomes "05.03.2024".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.GetDay(), date.GetMonth(), date.GetYear());
    return text;
}

std::string Done(int32_t value, bool withTick)
{
    switch (value) {
    case 0: return "Durchgestrichen";
    case 1: return "Grau";
    case 2: return "Nichtanzeigen";
    // A 3 has a word only for the task options; for the others it yields the empty text and is not
    // stored.
    case 3: return withTick ? "NurHaken" : std::string();
    default: return std::string();
    }
}

std::string Placement(const KalPlacement& p)
{
    char text[128];
    // ReadPlacement goes by the first letter, so the word for the normal state must begin with N
    // and the other must not. The default placement prints as "NORM 0 0 600 300".
    std::snprintf(text, sizeof text, "%s %ld %ld %ld %ld", p.maximized ? "MAX" : "NORM", p.left, p.top, p.right,
                  p.bottom);
    return text;
}

}   // namespace KalSettingValue

using namespace KalSettingValue;

// Entering every name here is what makes it known: SetOption changes existing entries only, and
// Option answers -1 for the rest.
KalWindowSettings::KalWindowSettings()
{
    for (const OptionDef& def : kOptions)
        m_options[def.base] = def.def;
}

int32_t KalWindowSettings::Option(const std::string& base) const
{
    auto it = m_options.find(base);
    return it == m_options.end() ? -1 : it->second;
}

// An unknown name is dropped silently. No range is checked either: 25 for "VollAufSpalten" is kept
// and written as 25, and becomes 20 at the next read.
void KalWindowSettings::SetOption(const std::string& base, int32_t value)
{
    auto it = m_options.find(base);
    if (it != m_options.end())
        it->second = value;
}

int32_t KalWindowSettings::RefreshInterval(int mode) const
{
    // Returns the option as it stands, with no lower limit, so a stored 0 comes back as 0 and the
    // caller has to cope with it.
    switch (mode) {
    case 0: return Option("TagAktualisierenSek");
    case 1: return Option("WochAktualisierenSek");
    case 3: return Option("VollAufAktualisierenSek");
    default: return 60;
    }
}

void KalWindowSettings::ReadLayout(const Getter& get, const KalSettingEnding& ending)
{
    ReadReal(get(ending.Name("SepHor")), horizontalFraction);
    ReadReal(get(ending.Name("SepVer")), verticalFraction);
    ReadPlacement(get(ending.Name("KalPos")), placement);
    // Read even when empty: an empty or unknown mode is the day view.
    int32_t mode = int32_t(std::atol(get(ending.Name("StartAnsicht")).c_str()));
    // Mode 2 is turned away like an unknown one, so a stored "2" opens as 0. Unlike the values
    // above, the mode is replaced even when its setting is empty.
    displayMode = (mode == 0 || mode == 1 || mode == 3) ? mode : 0;
}

void KalWindowSettings::ReadOptions(const Getter& get, const KalSettingEnding& ending)
{
    ReadYesNo(get(ending.Name("CheckOverlap")), checkOverlap);
    ReadNumber(get(ending.Name("CheckOverlapDays")), checkOverlapDays);
    // The position in this list is the index in startSearches. WriteLayout repeats the list, and
    // both must keep the same order or the flags swap meaning between closing and opening.
    const char* searches[4] = {"StartOpenAskKal", "StartDeniedAskLogin", "StartOpenAskLogin", "StartAcceptedAskLogin"};
    for (int i = 0; i < 4; ++i)
        ReadYesNo(get(ending.Name(searches[i])), startSearches[i]);
    ReadYesNo(get(ending.Name("Horizontal")), horizontal);
    for (const std::string& base : ReadOrder()) {
        std::string value = get(ending.Name(base));
        if (base == kSyncFrom) {
            ReadDate(value, syncFrom);
            continue;
        }
        if (base == kSyncTo) {
            ReadDate(value, syncTo);
            continue;
        }
        const OptionDef* def = FindDef(base);
        // Refers to the map entry itself, so a reader that refuses the text leaves the default or
        // earlier value in place.
        int32_t& target = m_options[base];
        switch (def->kind) {
        case Kind::YesNo: ReadYesNo(value, target); break;
        case Kind::Number: ReadNumber(value, target); break;
        case Kind::Done: ReadDone(value, target, false); break;
        case Kind::DoneTick: ReadDone(value, target, true); break;
        case Kind::OneLine:
            // The stored word means one line and the map holds the two-line flag, hence the
            // reversal: "Ja" gives 0 and "Nein" gives 1.
            if (!value.empty())
                target = value[0] == 'J' ? 0 : 1;
            break;
        case Kind::Clamped:
            // Limits the number only when one was read: "0" becomes 1 and "25" becomes 20, while
            // an empty setting keeps the present value.
            if (ReadNumber(value, target))
                target = target < 1 ? 1 : (target > 20 ? 20 : target);
            break;
        }
    }
}

void KalWindowSettings::ReadReminder(const Getter& get, const KalSettingEnding& ending)
{
    // Cleared first because the readers leave their target alone on empty text; otherwise a second
    // read could keep values from an earlier ending.
    reminderKal = 0;
    reminderMail = 0;
    reminderDone = 0;
    // The calendar number is stored under the bare ending, such as "User7" or "Platz5", with no
    // base name in front.
    ReadNumber(get(ending.Text()), reminderKal);
    ReadYesNo(get("PlatzAlarmEMail" + ending.AlarmText()), reminderMail);
    ReadYesNo(get("PlatzAlarmErledigt" + ending.AlarmText()), reminderDone);
}

// Covers names from both ReadLayout and the start of ReadOptions. The reminder values are written
// neither here nor in WriteOptions.
void KalWindowSettings::WriteLayout(const Setter& set, const KalSettingEnding& ending) const
{
    set(ending.Name("CheckOverlap"), YesNo(checkOverlap));
    set(ending.Name("CheckOverlapDays"), Number(checkOverlapDays));
    const char* searches[4] = {"StartOpenAskKal", "StartDeniedAskLogin", "StartOpenAskLogin", "StartAcceptedAskLogin"};
    for (int i = 0; i < 4; ++i)
        set(ending.Name(searches[i]), YesNo(startSearches[i]));
    set(ending.Name("Horizontal"), YesNo(horizontal));
    set(ending.Name("SepHor"), Real(horizontalFraction));
    set(ending.Name("SepVer"), Real(verticalFraction));
    set(ending.Name("StartAnsicht"), Number(displayMode));
    set(ending.Name("KalPos"), Placement(placement));
}

void KalWindowSettings::WriteOptions(const Setter& set, const KalSettingEnding& ending) const
{
    for (const char* base : kWriteOrder) {
        std::string name = ending.Name(base);
        // Compares pointers, which works because kWriteOrder holds this very constant. A literal
        // "SyncVon" in that list might not match and would go on to FindDef, which has no entry
        // for it.
        if (base == kSyncFrom) {
            set(name, Date(syncFrom));
            continue;
        }
        if (base == kSyncTo) {
            set(name, Date(syncTo));
            continue;
        }
        const OptionDef* def = FindDef(base);
        int32_t value = Option(base);
        switch (def->kind) {
        case Kind::YesNo: set(name, YesNo(value)); break;
        case Kind::Number:
        case Kind::Clamped: set(name, Number(value)); break;
        case Kind::Done:
        case Kind::DoneTick: {
            std::string word = Done(value, def->kind == Kind::DoneTick);
            // A value without a word is skipped, so the setter is not called and whatever is
            // stored under the name is not replaced.
            if (!word.empty())
                set(name, word);
            break;
        }
        // Turns the two-line flag back into the stored sense, matching the read: 1 is written as
        // "Nein", 0 as "Ja".
        case Kind::OneLine: set(name, YesNo(value ? 0 : 1)); break;
        }
    }
}
