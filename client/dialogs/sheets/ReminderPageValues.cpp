/*
 * Translates between an object's reminder and the plain values of the reminder page. FromObject
 * fills a Controls when the page opens; Apply checks the addresses, writes the reminder, lets it
 * calculate its date and reports the outcome. Both use the same unit mapping, which depends on
 * whether the object has a time of day, so an index means something only together with that flag.
 */
#include "ReminderPageValues.h"

#include "OmbraErinnerung.h"
#include "OmbraObject.h"
#include "RecurrencePageValues.h"

namespace ReminderPage {

int UnitCount(bool hasTime)
{
    return hasTime ? 5 : 3;
}
int UnitOfIndex(int index, bool hasTime)
{
    // An index without an entry, such as -1 for no selection, counts as the first one. Without a
    // time of day that is 0 + 2 = 2, days.
    if (index < 0 || index >= UnitCount(hasTime))
        index = 0;
    return hasTime ? index : index + 2;
}
int IndexOfUnit(int unit, bool hasTime)
{
    // The inverse of UnitOfIndex. A stored unit the shorter list lacks selects its first entry:
    // minutes, unit 0, give -2 and so index 0.
    int index = hasTime ? unit : unit - 2;
    return index >= 0 && index < UnitCount(hasTime) ? index : 0;
}
bool AtTimeEnabled(int index, bool hasTime)
{
    return UnitOfIndex(index, hasTime) >= 2;
}

Controls FromObject(const OmbraObject& object)
{
    const OmbraErinnerung& r = object.GetErinnerung();
    const bool hasTime = object.HasTime() != 0;
    Controls c;
    // A reminder that is not valid opens with neither radio ticked and no addresses, even if it
    // still stores some.
    if (r.GetValid()) {
        if (r.GetTyp() == 0) {
            c.relative = true;
            c.number = std::to_string(r.GetParam());
            c.unitIndex = IndexOfUnit(r.GetMode(), hasTime);
            c.at = r.GetZeitEntered();
        } else {
            c.fixed = true;
            c.fixedDate = r.GetDatum();
            c.fixedTime = r.GetZeitEntered();
        }
        String address;
        for (int i = 0; r.GetEMail(i, address); ++i)
            c.addresses.push_back(address.GetS());
    }
    c.mailOnly = r.GetDontShowDialog() != 0;
    return c;
}

bool IsAcceptableAddress(const std::string& address)
{
    if (address.empty() || address.size() > kMaxAddressLength)
        return false;
    // The bytes are read as unsigned so that those from 0x80 up are not taken for control
    // characters where char is signed.
    for (unsigned char ch : address)
        if (ch < 0x20 || ch == 0x7F || ch == ' ' || ch == '<' || ch == '>' || ch == ',' || ch == ';' || ch == '"')
            return false;
    // Exactly one "@" is allowed, and not in first place. The domain needs no dot, so "a@b"
    // passes.
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = address.substr(at + 1);
    if (domain.empty() || domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string::npos)
        return false;
    return true;
}

Result Apply(const Controls& c, OmbraObject& object, XDatum today, XTime now)
{
    Result result;
    // With neither radio ticked the addresses are not taken over, so they are not checked either.
    if (c.relative || c.fixed)
        for (size_t i = 0; i < c.addresses.size(); ++i)
            if (!IsAcceptableAddress(c.addresses[i])) {
                result.outcome = Outcome::kBadAddress;
                result.badRow = int(i);
                return result;
            }

    OmbraErinnerung& r = object.GetErinnerung();
    const bool hasTime = object.HasTime() != 0;
    const bool recurring = object.IsWiederkehrend() != 0;
    if (c.relative) {
        r.SetValid(1);
        r.SetTyp(0);
        r.SetMode(UnitOfIndex(c.unitIndex, hasTime));
        r.SetParam(RecurrencePage::EditValue(c.number));
        // For minutes and hours the time entered earlier stays in the reminder.
        if (r.GetMode() >= 2)
            r.SetZeitEntered(c.at);
        if (!recurring) {
            // Has to follow the setters above, because the date is worked out from them, and
            // validity is tested again afterwards. On this refusal the unit and number are already
            // written, but the addresses and the mail-only flag are not.
            r.CalculateDatum(object.GetBaseDate(), object.GetBaseTime());
            if (!r.GetValid()) {
                result.outcome = Outcome::kNoBaseDate;
                return result;
            }
        }
    } else if (c.fixed) {
        r.SetValid(1);
        r.SetTyp(1);
        r.SetMode(0);
        r.SetParam(0);
        r.SetDatum(c.fixedDate);
        r.SetZeitEntered(c.fixedTime);
        r.SetZeit(c.fixedTime);
        if (!recurring)
            r.CalculateDatum(object.GetBaseDate(), object.GetBaseTime());
    } else {
        r.SetValid(0);
    }

    // The time counts only when the date is today, and the comparison is strict: a reminder for
    // 10:00 applied at exactly 10:00 is not in the past. The outcome is only noted, and the rest
    // is still applied.
    if (r.GetValid() && !recurring && (r.GetDatum() < today || (r.GetDatum() == today && r.GetZeit() < now)))
        result.outcome = Outcome::kInPast;

    if (r.GetValid()) {
        r.DeleteAllEMails();
        for (const std::string& address : c.addresses)
            r.AddEMail(address.c_str());
    }
    // Cleared first, so unticking the box or removing the last address takes effect. This also
    // runs when the reminder is not valid.
    r.SetDontShowDialog(0);
    if (!c.addresses.empty() && c.mailOnly)
        r.SetDontShowDialog(1);
    return result;
}

}   // namespace ReminderPage
