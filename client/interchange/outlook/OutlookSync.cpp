/*
 * Connects the calendar's data with Outlook by running script texts in an embedded script engine
 * and reading the results back from script variables. Fixed texts run as procedures defined on
 * first use, texts with placeholders as cached programs, and the writing of a recurrence as a
 * script built line by line. OpenOutlook has to succeed before scripts that use the folders, and
 * CloseOutlook balances it. WriteSerie and ReadSerie translate a recurrence rule in the two
 * directions, so a change to one mapping usually needs the same change in the other. Problems are
 * returned as message texts or gathered in a log.
 */
#include "OutlookSync.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "Automation.h"
#include "DBParser.h"
#include "EvalContextFunc.h"
#include "IOContext.h"
#include "KalObjectLine.h"
#include "KalWindowSettings.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraObject.h"
#include "OmbraWiederkehrend.h"
#include "OutlookScripts.h"
#include "ScriptError.h"
#include "Ausdruck.h"

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h>
#endif

namespace {

// The engine's script context: a context with the built-in functions and nothing more.
class OutlookSyncContext : public EvalContextFunc {
public:
    using EvalContextFunc::EvalContextFunc;
    ~OutlookSyncContext() override = default;
};

const std::map<int, const char*>& Texts()
{
    static const std::map<int, const char*> texts = {
        {63, "Error during synchronizing"},
        {482, "Couldn't call an internal procedure!"},
        {483, "Couldn't initialize outlook!"},
        {484, "Couldn't create outlook object!"},
        {485, "Couldn't create outlook object!"},
        {486, "Error reading user-properties of the object. Wrong outlook version?"},
        {487, "Interal error. The synchronized object doesn't fit to the object type!"},
        {488, "Initializing Outlook"},
        {489, "Abort by user"},
        {490, "Getting appointments from Tidora"},
        {491, "Synchronizing appointments from Tidora"},
        {492, "Getting events from Tidora"},
        {493, "Synchronizing events from Tidora"},
        {494, "Getting tasks from Tidora"},
        {495, "Synchronizing tasks from Tidora"},
        {496, "Getting appointments + events from Outlook"},
        {497, "Synchronizing appointments + events from Outlook"},
        {498, "Couldn't find Items-object. Wrong Outlook version?"},
        {499, "Start or end-time of an appointment couldn't be retrieved from Outlook (1)!"},
        {500, "Couldn't find Items-object. Wrong Outlook version?"},
        {501, "Getting tasks from Outlook"},
        {502, "Synchronizing tasks from Outlook"},
        {503, "Error during evaluating recurring rule!"},
        {504, "Tidora doesn't support multiple weekdays in a monthly recurring rule!"},
        {505, "Tidora doesn't support multiple weekdays in a yearly recurring rule!"},
        {506, "--Further Outlook Information--"},
        {507, "Place: "},
        {508, "Resources: "},
        {509, "Organized from: "},
        {510, "Start or end-time of an appointment couldn't be retrieved from Outlook (2)!"},
        {511, "Appointment '"},
        {512, "' at the "},
        {513,
         " lasts longer than one day. Tidora doesn't support this. The end-time of the appointment has been changed!"},
        {514, "Start or end-time of an appointment couldn't be retrieved from Outlook (3)!"},
        {515, "Appointment '"},
        {516,
         "' lasts longer than one day. Tidora doesn't support this. The end-time of the appointment has been changed!"},
        {517, "Start or end-time of an event couldn't be retrieved from Outlook!"},
        {518, "Invalid reminder-time for a task. The reminder has been ignored!"},
        {519, "Synchronisation from recurring tasks is not supported!"},
        {520, "Error reading the properties of an Outlook object"},
        {521, "Couldn't retrieve the lastmodified date of the outlook object!"},
        {523, "Abort from user"},
        {524, "Couldn't remove the Tidora-reference from an existing outlook object!"},
        {525, "Couldn't create outlook object!"},
        {526, "Error during reading the AllDayEvent from Outlook"},
        {527, "Couldn't retrieve Outlook object-id!"},
        {528, "Couldn't store the Tidora reference in the Outlook object!"},
        {529, "--Further Outlook Information--"},
        {530, "Outlook doesn't support reminders, that are triggered after the appointment! The reminder won't appear "
              "in Outlook!"},
        {531, "Outlook doesn't support reminders, that are triggered after the appointment! The reminder won't appear "
              "in Outlook!"},
        {532, "Outlook doesn't support reminders, that are triggered after the event! The reminder won't appear in "
              "Outlook!"},
        {533, "Outlook doesn't support reminders, that are triggered after the event! The reminder won't appear in "
              "Outlook!"},
        {534, "Outlook doesn't support tasks with only a start or end-date. The start/end-date has been ignored!"},
        {535, "Synchronisation of recurring tasks is not supported!"},
        {711, " Not enough rights for the following calendar:  "},
        {712, " Not enough rights."},
        {713, " Not enough rihts to remove the object from the following calendar: "},
        {714, " No rights on private objects for calendar: "},
        {715, " Couldn't sent mail for object to: "},
        {716, "Errors occured during deleting the following object:"},
        {717, "Errors occured during saving the following object:"},
        {718, "Errors:"},
    };
    return texts;
}

// The result is cut at 63 characters, so this suits only short formats with a single int
// placeholder.
std::string Format(const char* format, int value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Builds one script line that sets a date property of recurrencepattern. The value goes between
// the quotes unchanged, so it must not contain a double quote; the callers pass texts from
// OleDateText.
std::string Quoted(const char* property, const String& value)
{
    return std::string("call propset,recurrencepattern,\"") + property + "\",\"" + value.GetS() + "\"\n";
}

// Weekdays: the calendar's mask (Monday 1 .. Sunday 64) and number (Monday 0 .. Sunday 6)
// against Outlook's mask (Sunday 1, Monday 2 .. Saturday 64).
int32_t OutlookMask(int32_t calendarMask)
{
    // Monday to Saturday move up one bit and Sunday wraps round to bit 0. Monday to Friday, 31,
    // becomes 62; Sunday, 64, becomes 1.
    return ((calendarMask & 63) << 1) | ((calendarMask & 64) ? 1 : 0);
}

int32_t CalendarMask(int32_t outlookMask)
{
    // The inverse of OutlookMask: 62 becomes 31 and 1 becomes 64. Bits above the seven weekdays
    // are dropped.
    return ((outlookMask >> 1) & 63) | ((outlookMask & 1) ? 64 : 0);
}

int32_t OutlookDayBit(int weekday)
{
    // Monday, 0, gives 2; Saturday, 5, gives 64; Sunday, 6, gives 1.
    return weekday == 6 ? 1 : 1 << (weekday + 1);
}

// The first weekday set in the order Sunday, Monday .. Saturday; -1 for none; more: further
// bits are set.
int FirstWeekday(int32_t outlookMask, bool& more)
{
    more = false;
    int found = -1;
    // Bit 0 is Sunday and stands for weekday 6, the other bits for their position minus one. Mask
    // 10 (Monday and Wednesday) returns 0 with more set, and the search ends at the second bit.
    for (int bit = 0; bit < 7; ++bit)
        if (outlookMask & (1 << bit)) {
            if (found >= 0) {
                more = true;
                break;
            }
            found = bit == 0 ? 6 : bit - 1;
        }
    return found;
}

}   // namespace

const char* OutlookSyncText(int id)
{
    // A number missing from the table, such as 522, gives an empty text and not a null pointer, so
    // callers can append the result directly.
    auto it = Texts().find(id);
    return it == Texts().end() ? "" : it->second;
}

// Accepts 1 to 255 hexadecimal digits and nothing else, so no quote, blank or line break can get
// from an id into a script text.
int IsPlainEntryId(const std::string& text)
{
    if (text.empty() || text.size() > 255)
        return 0;
    // The cast is needed because isxdigit is undefined for negative char values.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return 0;
    return 1;
}

String OleDateText(const XDateTime& moment, int yearFlag)
{
    int day = moment.GetDay(), month = moment.GetMonth(), year = moment.GetYear();
    int hour = moment.GetHour(), minute = moment.GetMinute(), second = moment.GetSecond(), ms = moment.GetMs();
    // A moment with only a date counts as midnight.
    if (!moment.GetTime().IsValid())
        hour = minute = second = ms = 0;
    // An hour of 24 or more is no valid system time, so the end of the day is written as 23:59:59.
    if (hour >= 24) {
        hour = 23;
        minute = 59;
        second = 59;
        ms = 999;
    }
    // Keeps only the last two digits of the year and moves them to the 1600s: 1901 becomes 1601.
    // WriteSerie uses this for entries that have a duration but no times.
    if (yearFlag == 1)
        year = 1600 + year % 100;
#ifdef _WIN32
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = 0;   // the text holds whole seconds; 23:59:59.999 must not become 24:00
    double date = 0;
    if (SystemTimeToVariantTime(&st, &date)) {
        VARIANT in, out;
        VariantInit(&in);
        VariantInit(&out);
        in.vt = VT_DATE;
        in.date = date;
        if (SUCCEEDED(VariantChangeType(&out, &in, 2, VT_BSTR))) {
            // The first call only measures. As the length is passed explicitly, n counts no
            // terminator and the string gets exactly that size.
            int n = WideCharToMultiByte(CP_ACP, 0, out.bstrVal, static_cast<int>(SysStringLen(out.bstrVal)), nullptr, 0,
                                        nullptr, nullptr);
            std::string text(static_cast<size_t>(n), '\0');
            WideCharToMultiByte(CP_ACP, 0, out.bstrVal, static_cast<int>(SysStringLen(out.bstrVal)), text.data(), n,
                                nullptr, nullptr);
            // Frees the converted string, so it has to follow the last use of out.bstrVal.
            VariantClear(&out);
            return String(text.c_str());
        }
    }
#endif
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", day, month, year, hour, minute, second);
    return String(buf);
}

// The option keys must stay the same as in ToSettings, or a stored choice is not found again.
OutlookSyncOptions OutlookSyncOptions::FromSettings(const KalWindowSettings& s)
{
    OutlookSyncOptions o;
    o.rangeStart = s.syncFrom;
    o.rangeEnd = s.syncTo;
    o.appointments = s.Option("SyncTermine");
    o.events = s.Option("SyncEreignisse");
    o.tasks = s.Option("SyncAufgaben");
    o.privateEntries = s.Option("SyncPrivat");
    o.kalId = s.Option("SyncKalId");
    o.createTidora = s.Option("SyncCreateTidora");
    o.createOutlook = s.Option("SyncCreateOutlook");
    o.deleteTidora = s.Option("SyncDeleteTidora");
    o.deleteOutlook = s.Option("SyncDeleteOutlook");
    o.conflictOption = s.Option("SyncOption");
    return o;
}

void OutlookSyncOptions::ToSettings(KalWindowSettings& s) const
{
    s.syncFrom = rangeStart;
    s.syncTo = rangeEnd;
    s.SetOption("SyncTermine", appointments);
    s.SetOption("SyncEreignisse", events);
    s.SetOption("SyncAufgaben", tasks);
    s.SetOption("SyncPrivat", privateEntries);
    s.SetOption("SyncKalId", kalId);
    s.SetOption("SyncCreateTidora", createTidora);
    s.SetOption("SyncCreateOutlook", createOutlook);
    s.SetOption("SyncDeleteTidora", deleteTidora);
    s.SetOption("SyncDeleteOutlook", deleteOutlook);
    s.SetOption("SyncOption", conflictOption);
}

OutlookSync::OutlookSync(OmbraKalender* kal, int32_t kalId, std::shared_ptr<AutomationProvider> automation) : m_kal(kal)
{
#ifdef _WIN32
    const char* commandLine = GetCommandLineA();
#else
    const char* commandLine = "Tidora.exe";
#endif
    // The parser gets a raw pointer to the context, and the context one to the IO object, so both
    // targets have to outlive their users; the destructor takes them down in that order.
    m_context = std::make_unique<OutlookSyncContext>(commandLine, 10000, ScriptRights::Full);
    m_parser = std::make_unique<DBParser>(m_context.get());
    m_io = std::make_unique<IOContext>();
    m_context->ErrorOutputoff(1);
    m_context->SetInteractive(0);
    m_context->SetIOContext(m_io.get());
    // Without a provider the context keeps the automation it has by itself.
    if (automation)
        m_context->SetAutomation(std::move(automation));
    m_options.kalId = kalId;
}

OutlookSync::~OutlookSync()
{
    // Open calls may be nested. Setting the count to 1 makes a single CloseOutlook run the Close
    // script, which still needs the parser and the context.
    if (m_openCount != 0) {
        m_openCount = 1;
        CloseOutlook();
    }
    // The users go before what they use: the parsed programs and the parser before the context,
    // the context before its IO object.
    m_templates.clear();
    m_parser.reset();
    m_context.reset();
    m_io.reset();
}

int OutlookSync::ResolveConflict(OmbraObject*, KalObjectType)
{
    return 0;
}
int OutlookSync::Progress(const char*, int32_t, int32_t)
{
    return 0;
}

// Makes the start of the reference value kept in Outlook items: place 0 gives "P1P". The closing P
// ends the number, so that a comparison by prefix does not take place 11, "P12P", for place 0.
String OutlookSync::RefPrefix(int platzNr)
{
    return String(Format("P%dP", platzNr + 1).c_str());
}

// Feeds the text to the lexer, parses it and ends the string input again. The three calls belong
// together, and results are left in the variables of the context.
void OutlookSync::RunScript(const std::string& text)
{
    m_parser->lexstringdo(text.c_str(), static_cast<long>(text.size()));
    m_parser->yyparse();
    m_parser->lexendstringdo();
}

// Runs a template so that repeated calls with other numbers or quoted texts need no new parsing.
// Such values become script variables templatevalue1, templatevalue2 and so on; other values are
// pasted into the text and become part of the cache key. FindItem with an id and twice calfolder
// is therefore parsed once per folder, not once per id.
void OutlookSync::RunTemplate(const char* tpl, const std::vector<std::string>& values)
{
    // The address of the template identifies it, so callers have to pass constants that stay in
    // place, not temporary buffers.
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(tpl));
    std::string text;
    std::vector<std::pair<std::string, const std::string*>> numbers, texts;
    size_t next = 0;
    for (const char* p = tpl; *p; ++p) {
        // A percent sign that starts no %s or %d, or for which no value is left, is copied as it
        // stands.
        if (*p != '%' || (p[1] != 's' && p[1] != 'd') || next >= values.size()) {
            text += *p;
            continue;
        }
        const std::string& value = values[next++];
        const std::string name = "templatevalue" + std::to_string(next);
        // True only when the placeholder fills the whole string literal, as in "%s". Only then can
        // the literal, quotes included, be replaced by a variable name.
        const bool quoted = p > tpl && p[-1] == '"' && p[2] == '"';
        char* end = nullptr;
        const long number = p[1] == 'd' ? std::strtol(value.c_str(), &end, 10) : 0;
        // A %d value becomes a variable only if the whole text is a number within 32 bits;
        // otherwise it is pasted like a name.
        if (p[1] == 'd' && !value.empty() && *end == '\0' && number >= INT32_MIN && number <= INT32_MAX) {
            text += name;
            numbers.emplace_back(name, &value);
        } else if (p[1] == 's' && quoted) {
            text.pop_back();   // the opening quote; the closing one is skipped below
            text += name;
            texts.emplace_back(name, &value);
            ++p;
        } else {
            // Pasted values change the program itself, so each goes into the key: the same
            // template for calfolder and for taskfolder yields two cached programs.
            text += value;
            key += '|';
            key += value;
        }
        ++p;
    }
    // The lookup creates an empty entry for a new key, which the failure path below has to erase
    // again so that no null program stays in the cache. After the erase the reference program must
    // not be used.
    std::unique_ptr<CommandBlock>& program = m_templates[key];
    if (!program) {
        ScriptError error;
        program = DBParser::Parse(text, error);
        if (!program) {
            // Run as text, so that the error is told as for any script.
            m_templates.erase(key);
            // Here all values are pasted in, quoted ones too, since no template variables have
            // been set at this point.
            std::string filled;
            size_t n = 0;
            for (const char* p = tpl; *p; ++p) {
                if (*p == '%' && (p[1] == 's' || p[1] == 'd') && n < values.size()) {
                    filled += values[n++];
                    ++p;
                } else {
                    filled += *p;
                }
            }
            RunScript(filled);
            return;
        }
    }
    // The pairs point into values, which lives until the call returns. The variables must be set
    // before the program runs, because the cached program reads them by name.
    for (const auto& [name, value] : numbers)
        m_context->SetLong(name.c_str(), int32_t(std::strtol(value->c_str(), nullptr, 10)));
    for (const auto& [name, value] : texts)
        m_context->SetString(name.c_str(), value->c_str());
    // Keep mode is switched off just for this run, and the former setting is put back.
    const bool keep = m_context->GetKeepMode();
    m_context->SetKeepMode(false);
    m_context->RunProgram(*program);
    m_context->SetKeepMode(keep);
}

// The name must be the one the text defines. The text is run only while the context does not know
// the procedure, so later calls skip the parsing. The procedure takes no arguments, and callers
// look at the script variables for its outcome.
void OutlookSync::CallProcedure(const char* name, const char* text)
{
    if (!m_context->HasProcedure(name)) {
        RunScript(text);
        if (!m_context->HasProcedure(name))
            AddLog(std::string(OutlookSyncText(482)));
    }
    ScriptError error;
    m_context->CallProcedure(name, nullptr, &error);
}

// Returns an empty text on success, otherwise the message. Only the first of several nested calls
// runs the script, and each successful call needs its own CloseOutlook.
String OutlookSync::OpenOutlook()
{
    if (m_openCount != 0) {
        ++m_openCount;
        return String();
    }
    RunScript(OutlookScripts::Open);
    // Preset to 1, and a variable that cannot be read counts as failure too. The count is raised
    // only afterwards, so a failed open must not be followed by a close.
    int32_t error = 1;
    if (GetLong("error", error) != 0 || error == 1)
        return String(OutlookSyncText(483));
    m_openCount = 1;
    return String();
}

void OutlookSync::CloseOutlook()
{
    // Calls beyond the number of opens do nothing, so the count never falls below 0.
    if (m_openCount > 0 && --m_openCount == 0)
        RunScript(OutlookScripts::Close);
}

void OutlookSync::AddLog(const std::string& line)
{
    // The separator goes before each further line, so the log never ends with a line break.
    if (!m_log.empty())
        m_log += "\r\n";
    m_log += line;
}

// Appends a heading for deleting or saving, two descriptions of the object and one line per known
// problem code. With no problems the log stays untouched.
void OutlookSync::ReportSaveErrors(KalObjectType kind, const OmbraObject* object, int deletion,
                                   const std::vector<KalSaveProblem>& problems)
{
    if (problems.empty())
        return;
    AddLog(std::string(OutlookSyncText(deletion ? 716 : 717)));
    AddLog(std::string(" ") + ObjectLine(kind, object, 1).GetS());
    AddLog(std::string(" ") + ObjectLine(kind, object, 0).GetS());
    AddLog(std::string(OutlookSyncText(718)));
    for (const KalSaveProblem& p : problems) {
        // A calendar that cannot be found gives an empty name, and the line is logged all the
        // same.
        const OmbraBenutzer* cal = m_kal ? m_kal->GetBenutzer(p.kalId) : nullptr;
        std::string calText = cal ? cal->GetText().GetS() : "";
        switch (p.code) {
        case 1:
        case 2: AddLog(OutlookSyncText(711) + calText); break;
        case 3: AddLog(std::string(OutlookSyncText(712))); break;
        case 4: AddLog(OutlookSyncText(713) + calText); break;
        case 5: AddLog(OutlookSyncText(714) + calText); break;
        // The field extra selects which of the calendar's mail addresses is named.
        case 6: {
            String address;
            if (cal)
                cal->GetEMail(p.extra, address);
            AddLog(OutlookSyncText(715) + std::string(address.GetS()));
            break;
        }
        default: break;
        }
    }
}

// Returns -1 for a variable that does not exist and leaves value alone, so callers should preset
// it. Otherwise the engine's own result is passed on, 0 being success.
int OutlookSync::GetLong(const char* name, int32_t& value)
{
    return m_context->GetVariable(name) ? m_context->GetLongVariable(name, value) : -1;
}

int OutlookSync::GetText(const char* name, std::string& value)
{
    return m_context->GetVariable(name) ? m_context->GetTextVariable(name, value) : -1;
}

void OutlookSync::SetText(const char* name, const std::string& value)
{
    m_context->DeleteVariable(name);
    m_context->SetVariable(std::string(name), std::make_unique<AusdruckString>(value));
}

// Accepts exactly the form "24.12.2024 18:30:00". Anything else gives an invalid XDateTime, which
// callers test with IsValid.
XDateTime OutlookSync::GetDateVariable(const char* name)
{
    std::string t;
    if (GetText(name, t) != 0 || t.size() != 19)
        return XDateTime();
    // The positions of the digits in the 19 characters. They are checked before the conversion, so
    // stoi cannot throw.
    static const int digits[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
    for (int i : digits)
        if (!std::isdigit(static_cast<unsigned char>(t[static_cast<size_t>(i)])))
            return XDateTime();
    if (t[2] != '.' || t[5] != '.' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return XDateTime();
    auto num = [&](size_t at, size_t n) { return std::stoi(t.substr(at, n)); };
    int year = num(6, 4);
    // Outlook uses a date in the year 4501 to say that no date is set, so such years count as no
    // date.
    if (year >= 4000)
        return XDateTime();
    XDateTime moment;
    if (moment.Set(num(0, 2), num(3, 2), year, num(11, 2), num(14, 2), num(17, 2), 0) != 0)
        return XDateTime();
    return moment;
}

// Replaces the recurrence of the script variable object by the given rule. It fetches a fresh
// pattern, gathers all property settings in one script, runs it and releases the pattern. The
// object is not saved here.
String OutlookSync::WriteSerie(const OmbraWiederkehrend* serie, const XTime& start, const XTime& end, int32_t duration)
{
    CallProcedure("SyncSerieFromTidora1", OutlookScripts::SyncSerieFromTidora1);
    std::string s;
    auto line = [&](const char* property, int value) {
        s += std::string("call propset,recurrencepattern,\"") + property + "\"," + std::to_string(value) + "\n";
    };
    // RecurrenceType comes first in each case, because Outlook decides by it which of the other
    // properties are valid.
    switch (serie->GetTypW()) {
    case 0:
        line("RecurrenceType", 0);
        line("Interval", serie->GetParamW(0));
        break;
    // Monday to Friday is written as a weekly rule with mask 62 and interval 0. ReadSerie
    // recognises just this pair as type 1 again.
    case 1:
        line("RecurrenceType", 1);
        line("Interval", 0);
        line("DayOfWeekMask", 62);
        break;
    case 2:
        line("RecurrenceType", 1);
        line("Interval", serie->GetParamW(0));
        line("DayOfWeekMask", OutlookMask(serie->GetParamW(1)));
        break;
    case 3:
        line("RecurrenceType", 2);
        line("Interval", serie->GetParamW(1));
        line("DayOfMonth", serie->GetParamW(0));
        break;
    // Position and weekday count from 0 here. Parameters 1, 3 and 2 give Instance 2, DayOfWeekMask
    // 16 and Interval 2: the second Thursday of every second month.
    case 4:
        line("RecurrenceType", 3);
        line("Interval", serie->GetParamW(2));
        line("DayOfWeekMask", OutlookDayBit(serie->GetParamW(1)));
        line("Instance", serie->GetParamW(0) + 1);
        break;
    // The month counts from 0 here and from 1 in Outlook: parameters 24 and 11 mean 24 December.
    case 5:
        line("RecurrenceType", 5);
        line("DayOfMonth", serie->GetParamW(0));
        line("MonthOfYear", serie->GetParamW(1) + 1);
        break;
    case 6:
        line("RecurrenceType", 6);
        line("DayOfWeekMask", OutlookDayBit(serie->GetParamW(1)));
        line("Instance", serie->GetParamW(0) + 1);
        line("MonthOfYear", serie->GetParamW(2) + 1);
        break;
    default: break;
    }
    XDatum begin = serie->GetBeginW();
    s += Quoted("PatternStartDate", OleDateText(XDateTime(begin, XTime(0, 0, 0)), 0));
    // An end date takes precedence over a number of occurrences. With neither, no limit is
    // written.
    if (serie->GetEndW().IsValid())
        s += Quoted("PatternEndDate", OleDateText(XDateTime(serie->GetEndW(), XTime(0, 0, 0)), 0));
    else if (serie->GetMaxZahlW() > 0)
        line("Occurrences", serie->GetMaxZahlW());
    if (start.IsValid() && end.IsValid()) {
        s += Quoted("StartTime", OleDateText(XDateTime(begin, start), 0));
        s += Quoted("EndTime", OleDateText(XDateTime(begin, end), 0));
    } else if (duration > 0) {
        line("Duration", duration);
        // Without times the span is given in whole days from 1 January 1901, which year flag 1
        // turns into 1601. A duration of 2880 minutes ends two days later, on 3 January; a
        // remainder below 1440 is cut off.
        XDatum first(1, 1, 1901);
        s += Quoted("StartTime", OleDateText(XDateTime(first, XTime(0, 0, 0)), 1));
        s += Quoted("EndTime", OleDateText(XDateTime(first + duration / 1440, XTime(0, 0, 0)), 1));
    }
    s += "quit\n";
    RunScript(s);
    CallProcedure("SyncDeleteRecPattern", OutlookScripts::SyncDeleteRecPattern);
    return String();
}

// Fills serie from the script variable recurrencepattern, which must be set beforehand. Returns an
// empty text on success, otherwise a message; serie may be partly changed by then and should not
// be used.
String OutlookSync::ReadSerie(OmbraWiederkehrend* serie)
{
    CallProcedure("SyncSerieFromOutlook", OutlookScripts::SyncSerieFromOutlook);
    const char* names[] = {"recurrencetype", "dayofweekmask", "interval",     "dayofmonth", "instance",
                           "monthofyear",    "noenddate",     "patternstart", "patternend", "occurrences"};
    for (const char* n : names)
        if (!m_context->GetVariable(n))
            return String(OutlookSyncText(503));
    // The zeros make a value that cannot be read fail the range checks below in most branches.
    int32_t type = 0, mask = 0, interval = 0, dom = 0, instance = 0, moy = 0, noEnd = 0, occurrences = 0;
    GetLong("recurrencetype", type);
    GetLong("dayofweekmask", mask);
    GetLong("interval", interval);
    GetLong("dayofmonth", dom);
    GetLong("instance", instance);
    GetLong("monthofyear", moy);
    GetLong("noenddate", noEnd);
    GetLong("occurrences", occurrences);

    int message = 0;
    bool more = false;
    // The order of the tests matters. A daily rule without weekdays comes first, then the special
    // pair of mask 62 and interval 0, and only then the general weekday rule, which would reject
    // interval 0.
    if (type == 0 && mask == 0) {
        if (interval >= 1) {
            serie->SetTypW(0);
            serie->SetParamW(0, interval);
        } else {
            message = 503;
        }
    } else if ((type == 0 || type == 1) && mask == 62 && interval == 0) {
        serie->SetTypW(1);
    } else if ((type == 0 || type == 1) && mask != 0) {
        serie->SetTypW(2);
        serie->SetParamW(0, interval);
        serie->SetParamW(1, CalendarMask(mask));
        if (interval < 1)
            message = 503;
    } else if (type == 2 && interval >= 1 && dom >= 1 && dom <= 31) {
        serie->SetTypW(3);
        serie->SetParamW(0, dom);
        serie->SetParamW(1, interval);
    } else if (type == 3 && interval >= 1 && instance >= 1 && instance <= 5) {
        serie->SetTypW(4);
        serie->SetParamW(2, interval);
        int weekday = FirstWeekday(mask, more);
        if (weekday >= 0)
            serie->SetParamW(1, weekday);
        serie->SetParamW(0, instance - 1);
        if (more)
            message = 504;
    } else if (type == 5 && dom >= 1 && dom <= 31 && moy >= 1 && moy <= 12) {
        serie->SetTypW(5);
        serie->SetParamW(0, dom);
        serie->SetParamW(1, moy - 1);
    } else if (type == 6 && moy >= 1 && moy <= 12 && instance >= 1 && instance <= 5) {
        serie->SetTypW(6);
        serie->SetParamW(0, instance - 1);
        int weekday = FirstWeekday(mask, more);
        if (weekday >= 0)
            serie->SetParamW(1, weekday);
        serie->SetParamW(2, moy - 1);
        if (more)
            message = 505;
    } else {
        message = 503;
    }
    if (message)
        return String(OutlookSyncText(message));

    XDateTime begin = GetDateVariable("patternstart");
    if (!begin.IsValid())
        return String(OutlookSyncText(503));
    serie->SetBeginW(begin.GetDatum());
    // An endless series clears both limits, so that a former end date or count in serie does not
    // survive.
    if (noEnd != 0) {
        serie->SetEndW(XDatum());
        serie->SetMaxZahlW(0);
        return String();
    }
    // A usable end date wins, as in WriteSerie. The number of occurrences is taken over only when
    // there is none.
    XDateTime end = GetDateVariable("patternend");
    if (end.IsValid()) {
        serie->SetEndW(end.GetDatum());
    } else {
        serie->SetEndW(XDatum());
        serie->SetMaxZahlW(occurrences);
    }
    return String();
}
