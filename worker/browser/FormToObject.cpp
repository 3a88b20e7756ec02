/*
 * Copies the posted fields of one request into the session's edit object and collects a message
 * for each field it must refuse. A FormPass object makes a single walk: each group of fields looks
 * up its names, empties the old error text once, runs its check on session and request, and then
 * parses and sets the values. The groups share the session state, above all EditObject and
 * EditErrorText, so their order matters. The public entry points differ only in where they learn
 * whether a calendar is local.
 */
#include "FormToObject.h"

#include "EditChecks.h"
#include "EditTexts.h"
#include "FormValues.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// True for exactly two letters, in upper or lower case: "On" passes, "one" fails at its third
// character. A null pointer is false, so an absent checkbox can be passed straight in. The tests
// run left to right and stop at the terminator of a shorter string.
bool IsOnNoCase(const char* v)
{
    return v && (v[0] == 'O' || v[0] == 'o') && (v[1] == 'N' || v[1] == 'n') && v[2] == 0;
}

// Doesn't pull a number to the nearest limit but replaces it: Clamped(40, 1, 31, 1) gives 1, not
// 31. Both limits count as valid.
int32_t Clamped(int32_t n, int32_t low, int32_t high, int32_t otherwise)
{
    return n < low || n > high ? otherwise : n;
}

// The field's text as the object's text setter takes it (at most the longest text a String
// holds).
String TextOf(const char* value)
{
    // The cut comes before the cast to short, whose largest value is 32767; a longer length would
    // not fit.
    size_t n = std::min<size_t>(std::strlen(value), 32767);
    return n == 0 ? String() : String(value, short(n));
}

// One call's walk over the request: its fields, the clearing of EditErrorText at the first
// known field, and the messages.
class FormPass {
public:
    FormPass(WebSessionState& state, const IServerRequest& request, const FormCalendarLookup& calendars)
        : s(state), r(request), calendars(calendars)
    {
    }

    // Within a group, fields are handled in the order of the code, not in the order the request
    // lists them. Messages therefore come out in a fixed order too.
    void Run()
    {
        TerminFields();
        if (const char* v = Valued("ObjectPage")) {
            Touch();
            int32_t page = ParseDecimal(v);
            // A page number outside 0 to 3 leaves the current page as it was and gives no message.
            if (page >= 0 && page <= 3)
                s.ObjectPage = page;
        }
        ReminderFields();
        CalendarFields();
        SerieFields();
        EreignisFields();
        AufgabeFields();
    }

private:
    // Present answers whether the name was posted at all, Valued goes on to its value and is null
    // for a missing field. Code that must tell an emptied input from an absent one needs Present.
    const RequestField* Present(const char* name) const { return FindParameter(r.parameters, name); }
    const RequestField* Present(const std::string& name) const { return Present(name.c_str()); }
    const char* Valued(const char* name) const
    {
        const RequestField* f = Present(name);
        return f ? f->GetValue() : nullptr;
    }
    const char* Valued(const std::string& name) const { return Valued(name.c_str()); }

    // Empties the text only on its first call in a pass, so messages added later pile up. It has
    // to run before the check or message of a field; run afterwards, it could wipe what they just
    // wrote.
    void Touch()
    {
        if (!m_cleared) {
            s.EditErrorText = "";
            m_cleared = true;
        }
    }
    // Appends and never replaces, so the user sees the problems of several fields together.
    void Problem(int id) { s.EditErrorText.Add(EditText(id)); }
    // 0 stands for a session without a login.
    int32_t LoginId() const { return s.Login ? s.Login->GetId() : 0; }
    OmbraWiederkehrend* Serie() const { return s.EditObject ? s.EditObject->GetWiederkehrend() : nullptr; }
    // True only when the edit object has a recurring part whose SetDatumW is a valid date. The
    // completed flag of a series depends on this.
    bool OccurrenceSelected() const
    {
        OmbraWiederkehrend* w = Serie();
        return w && w->GetSetDatumW().IsValid();
    }

    // A field of an object group: present with a value, clears the text, and passes the
    // group's check (whose failure replaced the text). The value, or null to skip it.
    template <class Check>
    const char* GroupField(const char* name, Check check)
    {
        const char* v = Valued(name);
        if (!v)
            return nullptr;
        // Clearing comes before the check because a failed check leaves its own text in
        // EditErrorText, and that text has to survive.
        Touch();
        return check(s, r) ? v : nullptr;
    }

    // The confirmation mark of the object for the calendar the edit is for.
    void Confirmation(const char* value)
    {
        // Uses EditObject without a test, so it may be called only after a group's field lambda
        // has returned a value. State 1 takes the session's login as setter, states 2 and 3 keep
        // the setter already held, and the posted value 4 resets both to 0. Other values change
        // nothing.
        OmbraBenIdList& list = s.EditObject->GetIdList();
        int32_t k = s.EditKal;
        switch (ParseDecimal(value)) {
        case 1: list.SetAsk(k, 1, LoginId()); break;
        case 2: list.SetAsk(k, 2, list.GetAskLogin(k)); break;
        case 3: list.SetAsk(k, 3, list.GetAskLogin(k)); break;
        case 4: list.SetAsk(k, 0, 0); break;
        default: break;
        }
    }

    // A length in days of a series, kept as the raw value of the end date.
    static XDatum Duration(const char* value)
    {
        // The result is a number of days in the shape of a date: "14" gives the raw value 14,
        // while "0" and "1001" both give 1. It must not be shown or compared as a calendar day.
        int32_t d = ParseDecimal(value);
        XDatum end;
        end.SetValue(uint32_t(d < 1 || d > 1000 ? 1 : d));
        return end;
    }

    void TerminFields()
    {
        // The cast is null when there is no edit object or when it is of another kind. The field
        // lambda below tests it after the group check, so the setters that follow can use the
        // pointer directly.
        auto t = [this] { return dynamic_cast<OmbraTermin*>(s.EditObject.get()); };
        auto field = [this, &t](const char* name) -> const char* {
            const char* v = GroupField(name, CheckTerminIds);
            return v && t() ? v : nullptr;
        };
        bool serie = s.EditType == KalObjectTerminW;
        if (const char* v = field("TerminText"))
            t()->SetText(TextOf(v));
        if (const char* v = field("TerminPrivat"))
            t()->SetPrivate(ParseDecimal(v) != 0 ? 1 : 0);
        if (const char* v = field("TerminDatum")) {
            XDatum d;
            // The series test comes before parsing, so even a well-formed date is refused with 53
            // when a series is edited.
            if (serie)
                Problem(53);
            else if (ParseDate(v, d))
                t()->SetDatum(d);
            else
                Problem(52);
        }
        if (const char* v = field("TerminStart")) {
            XTime time;
            if (ParseTime(v, time))
                t()->SetVon(time);
            else
                Problem(54);
        }
        if (const char* v = field("TerminEnd")) {
            XTime time;
            if (ParseTime(v, time))
                t()->SetBis(time);
            else
                Problem(55);
        }
        if (const char* v = field("TerminTyp")) {
            int32_t n = ParseDecimal(v);
            if (n >= 0 && n <= 5)
                t()->SetTyp(int16_t(n));
        }
        if (const char* v = field("TerminNotiz"))
            t()->SetNotiz(v);
        if (const char* v = field("TerminErledigt")) {
            // A single appointment can be marked as done at once; in a series the mark needs a
            // selected occurrence.
            if (!serie || OccurrenceSelected())
                t()->SetErledigt(ParseDecimal(v) != 0 ? 1 : 0);
            else
                Problem(56);
        }
        if (const char* v = field("TerminRueck"))
            Confirmation(v);
    }

    void ReminderFields()
    {
        // Both boxes are read before either is handled, because the relative block has to know
        // whether the fixed one was posted too.
        const char* check1 = Valued("AlarmCheckType1");
        const char* check2 = Valued("AlarmCheckType2");
        if (check1) {
            Touch();
            if (CheckObjectIds(s, r)) {
                OmbraErinnerung& e = s.EditObject->GetErinnerung();
                if (IsOnNoCase(check1))
                    RelativeReminder(e);
                else if (!check2 || (e.GetValid() && e.GetTyp() == 0))
                    e.SetValid(0);
            }
        }
        // Runs after the relative block, so with both boxes on a valid fixed reminder overwrites
        // the relative one. If this box is off, only a reminder of type 1 is switched off, and a
        // relative one set just before stays.
        if (check2) {
            Touch();
            if (CheckObjectIds(s, r)) {
                OmbraErinnerung& e = s.EditObject->GetErinnerung();
                if (IsOnNoCase(check2))
                    FixedReminder(e);
                else if (e.GetValid() && e.GetTyp() == 1)
                    e.SetValid(0);
            }
        }
        // Browsers don't send unchecked boxes, so two missing boxes could mean "both off" or "no
        // reminder form on this page". Any of the form's input fields in the request settles it as
        // "both off"; without one the reminder is left alone.
        if (!check1 && !check2) {
            bool posted = false;
            for (const char* name :
                 {"AlarmType1Value", "AlarmType1Unit", "AlarmType1Time", "AlarmType2Date", "AlarmType2Time"})
                posted = posted || Present(name);
            if (posted) {
                Touch();
                if (CheckObjectIds(s, r))
                    s.EditObject->GetErinnerung().SetValid(0);
            }
        }
        // Numbering must be without gaps: with AlarmEMail0, 1 and 3 posted, the loop ends at 2 and
        // never reads 3.
        for (int n = 0;; ++n) {
            const RequestField* f = Present("AlarmEMail" + std::to_string(n));
            if (!f)
                break;
            Touch();
            if (!CheckObjectIds(s, r))
                break;
            OmbraErinnerung& e = s.EditObject->GetErinnerung();
            // The old addresses go once, at the first field and only after the check has passed.
            // An empty AlarmEMail0 with nothing after it therefore clears the list.
            if (n == 0)
                e.DeleteAllEMails();
            if (f->hasValue && !f->value.empty())
                e.AddEMail(f->GetValue());
        }
    }

    // All tests come before the first setter, so a refused reminder leaves the object's earlier
    // one untouched. Only the first problem found is reported.
    void RelativeReminder(OmbraErinnerung& e)
    {
        const char* value = Valued("AlarmType1Value");
        const char* unit = Valued("AlarmType1Unit");
        const char* time = Valued("AlarmType1Time");
        if (!value || !unit || !time)
            return Problem(60);
        int32_t v = ParseDecimal(value);
        if (v < 0 || v > 10000)
            return Problem(57);
        int32_t u = ParseDecimal(unit);
        if (u < 0 || u > 4)
            return Problem(58);
        XTime entered;
        // Units 2 to 4 need a readable time of day. For units 0 and 1 the time's content is
        // ignored, though the field must still be posted or message 60 is given.
        if (u >= 2 && !ParseTime(time, entered))
            return Problem(59);
        e.SetValid(1);
        e.SetTyp(0);
        e.SetMode(u);
        e.SetParam(v);
        if (u >= 2)
            e.SetZeitEntered(entered);
    }

    void FixedReminder(OmbraErinnerung& e)
    {
        const char* date = Valued("AlarmType2Date");
        const char* time = Valued("AlarmType2Time");
        if (!date || !time)
            return Problem(63);
        XDatum d;
        XTime t;
        // Date and time are both parsed before either result is judged, so a user who got both
        // wrong is told so in one go.
        bool dateOk = ParseDate(date, d) != 0;
        bool timeOk = ParseTime(time, t) != 0;
        if (!dateOk)
            Problem(61);
        if (!timeOk)
            Problem(62);
        if (!dateOk || !timeOk)
            return;
        e.SetValid(1);
        e.SetTyp(1);
        // Mode and parameter belong to the relative kind; zeroing them keeps old values from
        // staying behind in a fixed reminder.
        e.SetMode(0);
        e.SetParam(0);
        e.SetDatum(d);
        e.SetZeitEntered(t);
        e.SetZeit(t);
    }

    void CalendarFields()
    {
        for (const RequestField& f : r.parameters) {
            if (f.name.compare(0, 7, "CalEdit") != 0)
                continue;
            // The digits are kept as text to build the names of the companion fields: "CalEdit12"
            // leads to "CalCheck12", "CalAsk12" and "CalAskLogin12". The parsed number serves as
            // the calendar id.
            std::string number = f.name.substr(7);
            int32_t k = ParseDecimal(number.c_str());
            Touch();
            if (!CheckObjectIds(s, r))
                return;
            // Linked and unknown calendars are passed over entirely, so their entries in the
            // object's list stay as they are, whatever the form says about them.
            if (calendars(k) != FormCalendar::Local)
                continue;
            OmbraBenIdList& list = s.EditObject->GetIdList();
            const RequestField* check = Present("CalCheck" + number);
            // The comparison is exact, unlike that of the other checkboxes: a missing field, an
            // empty value or any spelling but "ON" takes the calendar off the object.
            if (!check || !check->hasValue || check->value != "ON") {
                list.RemoveId(k);
                continue;
            }
            // Read before the list is changed below, so that it is the setter the object held for
            // this calendar up to now.
            int32_t held = list.GetAskLogin(k);
            list.AddId(k);
            const char* askText = Valued("CalAsk" + number);
            int32_t ask = askText ? Clamped(ParseDecimal(askText), 0, 3, 0) : 0;
            int32_t setter = 0;
            if (ask > 0) {
                if (const char* setterText = Valued("CalAskLogin" + number)) {
                    setter = ParseDecimal(setterText);
                    // With setter 7 held and login 3 in the session, a posted 7 is kept, a posted
                    // 3 is accepted and a posted 9 becomes 3. With state 0 the posted setter isn't
                    // read and 0 is stored.
                    if (setter != held && setter != LoginId())
                        setter = LoginId();
                }
            }
            list.SetAsk(k, ask, setter);
        }
    }

    void SerieFields()
    {
        // GetEditSerie gives the recurring part to change, or null, in which case the field is
        // skipped without a further message from here.
        if (const char* v = Valued("SerieStart")) {
            Touch();
            if (OmbraWiederkehrend* w = GetEditSerie(s, r)) {
                XDatum d;
                if (ParseDate(v, d))
                    w->SetBeginW(d);
                else
                    Problem(64);
            }
        }
        if (const char* v = Valued("SerieEndType")) {
            Touch();
            int32_t type = ParseDecimal(v);
            // The range is tested first, so an invalid type is reported without asking for the
            // series at all.
            if (type < 0 || type > 2)
                Problem(65);
            else if (OmbraWiederkehrend* w = GetEditSerie(s, r))
                SerieEnd(*w, type);
        }
        if (const char* v = Valued("SerieCheckType")) {
            Touch();
            int32_t type = ParseDecimal(v);
            if (type < 0 || type > 6)
                Problem(69);
            else if (OmbraWiederkehrend* w = GetEditSerie(s, r))
                SerieKind(*w, type);
        }
    }

    // End date and maximum count exclude each other: setting one resets the other, and type 0
    // resets both for a series without an end. When the parameter is missing or unreadable,
    // neither is touched.
    void SerieEnd(OmbraWiederkehrend& w, int32_t type)
    {
        const char* param = Valued("SerieEndParam");
        if (type == 0) {
            w.SetMaxZahlW(0);
            w.SetEndW(XDatum());
        } else if (type == 1) {
            XDatum d;
            if (!param)
                Problem(67);
            else if (!ParseDate(param, d))
                Problem(66);
            else {
                w.SetMaxZahlW(0);
                w.SetEndW(d);
            }
        } else if (!param) {
            Problem(68);
        } else {
            w.SetMaxZahlW(Clamped(ParseDecimal(param), 1, 10000, 1));
            w.SetEndW(XDatum());
        }
    }

    // The numbers of the kind's fields, or false (and the kind's message) when one is missing.
    bool Numbers(std::initializer_list<const char*> names, int32_t* out, int missing)
    {
        // The array must have room for as many numbers as there are names. The search stops at the
        // first missing field, so one incomplete kind gives one message; numbers written before
        // that are not used by the callers.
        int i = 0;
        for (const char* name : names) {
            const char* v = Valued(name);
            if (!v) {
                Problem(missing);
                return false;
            }
            out[i++] = ParseDecimal(v);
        }
        return true;
    }

    void SerieKind(OmbraWiederkehrend& w, int32_t type)
    {
        // Three slots cover the kinds with the most fields. The number in the field names is one
        // higher than the type: type 0 reads SerieType1..., type 6 reads SerieType7.... The type
        // is stored only when all the number fields of its kind were posted.
        int32_t n[3] = {0, 0, 0};
        switch (type) {
        case 0:
            if (Numbers({"SerieType1Day"}, n, 70)) {
                w.SetParamW(0, Clamped(n[0], 1, 10000, 1));
                w.SetTypW(0);
            }
            break;
        case 1: w.SetTypW(1); break;
        case 2:
            if (Numbers({"SerieType3Week"}, n, 71)) {
                static const char* const days[] = {"SerieType3Monday",   "SerieType3Tuesday", "SerieType3Wednesday",
                                                   "SerieType3Thursday", "SerieType3Friday",  "SerieType3Saturday",
                                                   "SerieType3Sunday"};
                int32_t mask = 0;
                // Monday is bit 0 and Sunday bit 6, so Monday, Wednesday and Friday give 1 + 4 +
                // 16 = 21. Unchecked days are simply not posted and leave their bit at 0.
                for (int i = 0; i < 7; ++i)
                    if (IsOnNoCase(Valued(days[i])))
                        mask |= 1 << i;
                w.SetParamW(0, Clamped(n[0], 1, 10000, 1));
                w.SetTypW(2);
                w.SetParamW(1, mask);
            }
            break;
        case 3:
            if (Numbers({"SerieType4Day", "SerieType4Month"}, n, 72)) {
                w.SetTypW(3);
                w.SetParamW(0, Clamped(n[0], 1, 31, 1));
                w.SetParamW(1, Clamped(n[1], 1, 10000, 1));
            }
            break;
        case 4:
            if (Numbers({"SerieType5Day", "SerieType5Weekday", "SerieType5Month"}, n, 73)) {
                w.SetTypW(4);
                w.SetParamW(0, Clamped(n[0], 0, 4, 0));
                w.SetParamW(1, Clamped(n[1], 0, 6, 0));
                w.SetParamW(2, Clamped(n[2], 1, 9999, 1));
            }
            break;
        case 5:
            if (Numbers({"SerieType6Day", "SerieType6Month"}, n, 74)) {
                w.SetTypW(5);
                w.SetParamW(0, Clamped(n[0], 1, 31, 1));
                w.SetParamW(1, Clamped(n[1], 0, 11, 1));
            }
            break;
        // Only type 6 gets here, because SerieFields has already refused everything outside 0 to
        // 6.
        default:
            if (Numbers({"SerieType7Day", "SerieType7Weekday", "SerieType7Month"}, n, 75)) {
                w.SetTypW(6);
                w.SetParamW(0, Clamped(n[0], 0, 4, 0));
                w.SetParamW(1, Clamped(n[1], 0, 6, 0));
                w.SetParamW(2, Clamped(n[2], 0, 11, 1));
            }
            break;
        }
    }

    void EreignisFields()
    {
        // Works as in the appointment group: null for an edit object of another kind, tested once
        // per field before any setter is used.
        auto e = [this] { return dynamic_cast<OmbraEreignis*>(s.EditObject.get()); };
        auto field = [this, &e](const char* name) -> const char* {
            const char* v = GroupField(name, CheckEreignisIds);
            return v && e() ? v : nullptr;
        };
        bool serie = s.EditType == KalObjectEreignisW;
        if (const char* v = field("EreignisText"))
            e()->SetText(TextOf(v));
        if (const char* v = field("EreignisPrivat"))
            e()->SetPrivate(ParseDecimal(v) != 0 ? 1 : 0);
        // In a series the end of the event holds a length in days, not a date. EreignisEnd is
        // handled further down and writes the same member, so it wins if both are posted.
        if (const char* v = field("EreignisDauer")) {
            if (serie)
                e()->SetBis(Duration(v));
            else
                Problem(76);
        }
        if (const char* v = field("EreignisStart")) {
            XDatum d;
            if (ParseDate(v, d))
                e()->SetVon(d);
            else
                Problem(77);
        }
        if (const char* v = field("EreignisEnd")) {
            XDatum d;
            if (ParseDate(v, d))
                e()->SetBis(d);
            else
                Problem(78);
        }
        if (const char* v = field("EreignisTyp")) {
            int32_t n = ParseDecimal(v);
            if (n >= 0 && n <= 5)
                e()->SetTyp(int16_t(n));
        }
        if (const char* v = field("EreignisNotiz"))
            e()->SetNotiz(v);
        if (const char* v = field("EreignisErledigt")) {
            if (!serie || OccurrenceSelected())
                e()->SetErledigt(ParseDecimal(v) != 0 ? 1 : 0);
            else
                Problem(79);
        }
        if (const char* v = field("EreignisRueck"))
            Confirmation(v);
    }

    void AufgabeFields()
    {
        auto a = [this] { return dynamic_cast<OmbraAufgabe*>(s.EditObject.get()); };
        auto field = [this, &a](const char* name) -> const char* {
            const char* v = GroupField(name, CheckAufgabeIds);
            return v && a() ? v : nullptr;
        };
        // A field that counts when present, also without a value (an emptied date input).
        auto presentField = [this, &a](const char* name) -> const RequestField* {
            const RequestField* f = Present(name);
            if (!f)
                return nullptr;
            Touch();
            // Null also when the check fails or the object is no task, so a caller can use the
            // task after one test.
            return CheckAufgabeIds(s, r) && a() ? f : nullptr;
        };
        bool serie = s.EditType == KalObjectAufgabeW;
        if (const char* v = field("AufgabeText")) {
            a()->SetText(TextOf(v));
            // An unchecked box isn't posted, so its absence alone says nothing. The text field
            // beside it shows that the task form was sent, and then a missing box means off.
            a()->SetAlarmBis(IsOnNoCase(Valued("AufgabeAlarmEnd")) ? 1 : 0);
        }
        if (const char* v = field("AufgabePrivat"))
            a()->SetPrivate(ParseDecimal(v) != 0 ? 1 : 0);
        if (const char* v = field("AufgabeDauer")) {
            if (serie)
                a()->SetBis(Duration(v));
            else
                Problem(80);
        }
        // Pairs each date field with its setter and its two messages, so that begin and end go
        // through the same steps in the loop below.
        struct DateField {
            const char* name;
            void (OmbraAufgabe::*set)(XDatum);
            int bad, inSerie;
        };
        for (const DateField& d : {DateField{"AufgabeStart", &OmbraAufgabe::SetVon, 81, 82},
                                   DateField{"AufgabeEnd", &OmbraAufgabe::SetBis, 83, 84}}) {
            const RequestField* f = presentField(d.name);
            if (!f)
                continue;
            XDatum date;
            if (serie)
                Problem(d.inSerie);
            else if (!f->hasValue || f->value.empty())
                (a()->*d.set)(XDatum());
            else if (ParseDate(f->GetValue(), date))
                (a()->*d.set)(date);
            else
                Problem(d.bad);
        }
        if (const char* v = field("AufgabeTyp")) {
            int32_t n = ParseDecimal(v);
            if (n >= 0 && n <= 4)
                a()->SetTyp(n);
        }
        if (const char* v = field("AufgabeNotiz"))
            a()->SetNotiz(v);
        if (const char* v = field("AufgabeErledigt")) {
            if (!serie || OccurrenceSelected())
                a()->SetErledigt(ParseDecimal(v) != 0 ? 1 : 0);
            else
                Problem(85);
        }
        if (const char* v = field("AufgabeRueck"))
            Confirmation(v);
        // A priority outside the range falls back to 0: 11 gives 0, not 10.
        if (const char* v = field("AufgabePrioritaet"))
            a()->SetPrioritaet(Clamped(ParseDecimal(v), 0, 10, 0));
    }

    // References to the caller's objects, so a pass must not outlive the call that made it.
    WebSessionState& s;
    const IServerRequest& r;
    const FormCalendarLookup& calendars;
    bool m_cleared = false;
};

}   // namespace

// Each call makes a new pass, so the error text can be cleared anew for each request.
void ApplyFormFields(WebSessionState& state, const IServerRequest& request, const FormCalendarLookup& calendars)
{
    FormPass(state, request, calendars).Run();
}

void FormToObject(WebSessionState& state, IServerRequest* request, OmbraKalender& engine)
{
    // Ids of 0 or less are Unknown without asking the engine. A calendar with an empty server name
    // is Local, one with a name is Linked. The lambda holds the engine by reference, which is
    // enough because it is used only during this call.
    FormCalendarLookup lookup = [&engine](int32_t id) {
        OmbraBenutzer* b = id > 0 ? engine.GetBenutzer(id) : nullptr;
        if (!b)
            return FormCalendar::Unknown;
        return b->GetServerName().Length() == 0 ? FormCalendar::Local : FormCalendar::Linked;
    };
    ApplyFormFields(state, *request, lookup);
}
