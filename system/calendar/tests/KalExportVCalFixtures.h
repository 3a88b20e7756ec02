/*
 * Builds filled calendar objects and turns a single one into export text in memory, for tests that
 * compare whole files or pick out one line. The builders take sequence number, change time and
 * calendar entries from one common helper, and the write helper passes the same calendar number
 * and unique id from which the expected UIDs are formed. Some exported times are in UTC, so a test
 * that depends on them holds a zone object from before the write until its checks are done.
 */
#pragma once
// Objects and helpers shared by the writer's tests.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "KalExportVCal.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"

namespace kalexport_test {

constexpr int32_t Kal = 7;
inline const String& UniqueId()
{
    static const String id("4711AB");
    return id;
}

// Sets TZ for the life of the object (the UTC properties depend on the zone).
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // The string behind getenv may change once the variable is set again, so it is copied
        // before Set runs.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        Set(zone);
    }
    // An empty string means "not set" here: Set then removes the variable instead of leaving it
    // empty.
    ~ZoneScope() { Set(m_had ? m_old.c_str() : ""); }

private:
    static void Set(const char* zone)
    {
#ifdef _WIN32
        _putenv_s("TZ", zone);
        _tzset();
#else
        if (*zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }
    bool m_had = false;
    std::string m_old;
};

// The mode picks the unit of param: 0 minutes, 1 hours, 2 days, 3 weeks, 4 blocks of four weeks.
// So (15, 0) is exported as -PT15M and (2, 2) as -P2D.
inline void SetRelativeReminder(OmbraObject& o, int param, int mode)
{
    OmbraErinnerung& e = o.GetErinnerung();
    e.SetValid(1);
    e.SetTyp(0);
    e.SetParam(param);
    e.SetMode(mode);
    e.SetZeitEntered(XTime(0, 0));
}

inline void SetCommon(OmbraObject& o, int32_t id, int32_t ask)
{
    o.SetId(id, 0);
    o.GetIdList().AddId(3);
    o.GetIdList().AddId(Kal);
    // The confirmation state is kept per calendar, here for Kal: 1 is exported as TENTATIVE, 2 as
    // CONFIRMED, 3 as CANCELLED and 0 without a STATUS.
    o.GetIdList().SetAsk(Kal, ask, 2);
    o.SetSeqNoChange(4);
    o.SetLastModified(XDatum(1, 12, 2026), XTime(9, 15, 30));
}

// An appointment with every field the formats carry, and texts that need escaping.
inline std::unique_ptr<OmbraTermin> MakeAppointment()
{
    auto t = std::make_unique<OmbraTermin>();
    SetCommon(*t, 1234, 1);
    t->SetDatum(XDatum(17, 12, 2026));
    t->SetVon(XTime(10, 0));
    t->SetBis(XTime(11, 30));
    // The literal is split because a hex escape takes in every hex digit that follows; the b and e
    // after \xFC would become part of it.
    t->SetText(String("Team meeting; room 4, \xFC"
                      "ber \x80 5"));
    t->SetNotiz("Agenda:\r\n1. budget \\ plan\r\n2. review");
    t->SetPrivate(1);
    t->SetTyp(3);
    SetRelativeReminder(*t, 15, 0);
    return t;
}

inline std::unique_ptr<OmbraEreignis> MakeEvent()
{
    auto e = std::make_unique<OmbraEreignis>();
    SetCommon(*e, 2001, 2);
    e->SetVon(XDatum(28, 2, 2027));
    e->SetBis(XDatum(2, 3, 2027));
    e->SetText(String("Trade fair"));
    e->SetTyp(2);
    e->SetErledigt(1);
    OmbraErinnerung& r = e->GetErinnerung();
    r.SetValid(1);
    r.SetTyp(1);
    r.SetDatum(XDatum(27, 2, 2027));
    r.SetZeitEntered(XTime(8, 30));
    r.SetZeit(XTime(8, 30));
    return e;
}

inline std::unique_ptr<OmbraAufgabe> MakeTask()
{
    auto a = std::make_unique<OmbraAufgabe>();
    SetCommon(*a, 3003, 3);
    a->SetVon(XDatum(4, 1, 2027));
    a->SetBis(XDatum(8, 1, 2027));
    a->SetText(String("Write report"));
    a->SetPrioritaet(7);
    a->SetTyp(1);
    a->SetAlarmBis(1);
    SetRelativeReminder(*a, 2, 2);
    return a;
}

// A recurring object of each family with the given rule.
struct Rule {
    int typ;
    // The meaning depends on typ, and weekdays and months count from 0: {2, 2, 1|16} is every 2
    // weeks on Monday and Friday, {4, 1, 0, 3} the second Monday every 3 months, {6, 0, 3, 10} the
    // first Thursday of November.
    int p0, p1, p2;
    XDatum begin;
    XDatum end;
    int count;
};

inline void ApplyRule(OmbraWiederkehrend& w, const Rule& r)
{
    w.SetTypW(r.typ);
    w.SetParamW(0, r.p0);
    w.SetParamW(1, r.p1);
    w.SetParamW(2, r.p2);
    w.SetBeginW(r.begin);
    w.SetEndW(r.end);
    w.SetMaxZahlW(r.count);
}

inline std::unique_ptr<OmbraTerminW> MakeRecurringAppointment(const Rule& r)
{
    auto t = std::make_unique<OmbraTerminW>();
    SetCommon(*t, 4004, 0);
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(9, 45));
    t->SetText(String("Stand-up"));
    ApplyRule(*t, r);
    return t;
}

// Writes one object into a memory text with a fixed stamp.
inline std::string WriteOne(const OmbraObject& o, int format = KalExportVCal::ICalendar20)
{
    KalExportVCal w;
    if (!w.OpenMemory(format))
        return "open failed: " + w.GetErrorText();
    w.SetStamp(XDateTime(17, 12, 2026, 6, 0, 0));
    if (!w.WriteObject(o, Kal, UniqueId(), 0))
        return "write failed: " + w.GetErrorText();
    if (!w.CloseFile())
        return "close failed: " + w.GetErrorText();
    return w.GetMemoryText();
}

// The value of the first line that starts with prefix (unfolded), without the prefix.
inline std::string LineAfter(const std::string& text, const std::string& prefix)
{
    std::string unfolded;
    for (size_t i = 0; i < text.size(); ++i) {
        // A fold is CR LF and a blank: two characters are skipped here, the third by the loop's
        // own step.
        if (text.compare(i, 3, "\r\n ") == 0) {
            i += 2;
            continue;
        }
        unfolded += text[i];
    }
    // The CR LF in front ties the prefix to the start of a line, which also means that the very
    // first line of the text is never found.
    size_t at = unfolded.find("\r\n" + prefix);
    if (at == std::string::npos)
        return "<none>";
    at += 2 + prefix.size();
    return unfolded.substr(at, unfolded.find("\r\n", at) - at);
}

}   // namespace kalexport_test
