// SyncPartnerManager: the partner rows of table 30 and the calendar pairs of table 31.
#include <algorithm>
#include <string>

#include "KalRows.h"
#include "KalSchema.h"
#include "SecretProtection.h"
#include "SyncPartnerManager.h"

namespace {

// The values are the table's field numbers, counted up from 1, so an entry inserted in the middle
// would shift every field after it.
enum PartnerField : short {
    Id = 1,
    Name,
    Kind,
    Platz,
    LoginId,
    Connection,
    UserChoice,
    UserName,
    Password,
    KalChoice,
    UniqueId,
    Options,
    DateRange,
    StartDatum,
    EndDatum
};
enum PairField : short { PairPartner = 1, PairIndex, PairLocal, PairRemote };

String Text(const KalRow& r, short f)
{
    return String(r.Text(f).c_str());
}

// Field 9 holds at most 199 characters, less than the protected form of a password takes on
// Windows. The protected value is kept in the setting of this name (values up to 32767
// characters), and field 9 holds only the protected form's prefix as the mark of it.
std::string PasswordSetting(int32_t id)
{
    return "SyncPartnerPassword" + std::to_string(id);
}

// Serves both reading and saving: a partner that is not stored yet is told apart by IsNew, which
// ReadPartner and DeletePartner test and SavePartner accepts.
KalRow PartnerRow(FileSet* fs, int32_t id)
{
    KalKey k;
    k.Long(id);
    return KalRow::ByKey(fs, KalTable::SyncPartner, k.Data());
}

}   // namespace

// Returns 0 and leaves p untouched when there is no stored row; otherwise p is reset first, so no
// value of an earlier partner stays in it.
int SyncPartnerManager::ReadPartner(int32_t id, SyncPartnerSettings& p)
{
    FileSet* fs = m_engine->GetFileSet();
    KalTransaction tx(1);
    KalRow r = PartnerRow(fs, id);
    if (!r || r.IsNew())
        return 0;
    p = SyncPartnerSettings();
    p.Id = id;
    p.Name = Text(r, Name);
    p.Kind = r.Long(Kind);
    p.Platz = r.Long(Platz);
    p.LoginId = r.Long(LoginId);
    p.Connection = Text(r, Connection);
    p.UserChoice = r.Long(UserChoice);
    p.UserName = Text(r, UserName);
    // Field 9 has two forms. If it equals the prefix alone, the protected value is fetched from
    // the partner's setting; any other content is itself passed to Reveal.
    std::string field = r.Text(Password);
    std::string secret = field == SecretProtection::Prefix
                             ? SecretProtection::Reveal(m_engine->GetSetting(PasswordSetting(id).c_str()).GetS())
                             : SecretProtection::Reveal(field);
    // The working copies are wiped as soon as they are used. The plain password then remains in
    // p.Password, which the caller has to clear, as Run does.
    SecretProtection::Wipe(field);
    p.Password = secret.c_str();
    SecretProtection::Wipe(secret);
    p.KalChoice = r.Long(KalChoice);
    p.UniqueId = Text(r, UniqueId);
    p.Options = r.Long(Options);
    p.DateRange = r.Long(DateRange);
    p.StartDatum = uint32_t(r.Long(StartDatum));
    p.EndDatum = uint32_t(r.Long(EndDatum));
    tx.Commit();
    return 1;
}

// The password is protected before the transaction opens, so a failure there writes nothing. The
// setting and the row are then written in the same transaction, because field 9 only makes sense
// together with the setting.
String SyncPartnerManager::SavePartner(const SyncPartnerSettings& p)
{
    std::string stored;
    if (!SecretProtection::Protect(p.Password.GetS(), stored))
        return "The password cannot be stored protected.";
    FileSet* fs = m_engine->GetFileSet();
    KalTransaction tx(0);
    if (m_engine->SetSetting(PasswordSetting(p.Id).c_str(), stored.c_str()) != 0)
        return "The synchronisation settings cannot be stored.";
    KalRow r = PartnerRow(fs, p.Id);
    if (!r)
        return "The synchronisation settings cannot be stored.";
    r.SetText(Name, p.Name.GetS());
    r.Set(Kind, p.Kind);
    r.Set(Platz, p.Platz);
    r.Set(LoginId, p.LoginId);
    r.SetText(Connection, p.Connection.GetS());
    r.Set(UserChoice, p.UserChoice);
    r.SetText(UserName, p.UserName.GetS());
    // An empty protected value leaves the field empty, so ReadPartner does not go to the setting
    // for it.
    r.SetText(Password, stored.empty() ? "" : SecretProtection::Prefix);
    r.Set(KalChoice, p.KalChoice);
    r.SetText(UniqueId, p.UniqueId.GetS());
    r.Set(Options, p.Options);
    r.Set(DateRange, p.DateRange);
    r.Set(StartDatum, int32_t(p.StartDatum));
    r.Set(EndDatum, int32_t(p.EndDatum));
    if (r.Get()->save() != 0 || tx.Commit() != 0)
        return "The synchronisation settings cannot be stored.";
    return "";
}

// The index only serves to sort and is then dropped. A gap closes: stored indices 0, 2 and 5
// become positions 0, 1 and 2.
void SyncPartnerManager::ReadPairs(int32_t id, SyncCalendarPairs& pairs)
{
    pairs.clear();
    FileSet* fs = m_engine->GetFileSet();
    KalTransaction tx(1);
    TBed cond(PairPartner, TBed::Equal, long(id));
    KalSelect sel(fs, KalTable::SyncCalendarPair, &cond);
    std::vector<std::pair<int32_t, SyncCalendarPair>> rows;
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r && !r.IsNew())
            rows.push_back({r.Long(PairIndex), {r.Long(PairLocal), r.Long(PairRemote)}});
    }
    tx.Commit();
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& row : rows)
        pairs.push_back(row.second);
}

// The position in the vector becomes the stored index. With five rows stored and three pairs
// given, the rows with index 3 and 4 are deleted and 0 to 2 are overwritten; an empty vector
// deletes all of them.
String SyncPartnerManager::SavePairs(int32_t id, const SyncCalendarPairs& pairs)
{
    FileSet* fs = m_engine->GetFileSet();
    KalTransaction tx(0);
    TBed cond(PairPartner, TBed::Equal, long(id));
    KalSelect sel(fs, KalTable::SyncCalendarPair, &cond);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r && !r.IsNew() && r.Long(PairIndex) >= int32_t(pairs.size()) && r.Delete() != 0)
            return "The calendar pairs cannot be stored.";
    }
    // The key is partner id and index, so an existing row is reused and a missing one is saved as
    // new.
    for (size_t i = 0; i < pairs.size(); ++i) {
        KalKey k;
        k.Long(id).Long(int32_t(i));
        KalRow r = KalRow::ByKey(fs, KalTable::SyncCalendarPair, k.Data());
        if (!r)
            return "The calendar pairs cannot be stored.";
        r.Set(PairLocal, pairs[i].LocalKal);
        r.Set(PairRemote, pairs[i].RemoteKal);
        if (r.Get()->save() != 0)
            return "The calendar pairs cannot be stored.";
    }
    if (tx.Commit() != 0)
        return "The calendar pairs cannot be stored.";
    return "";
}

// A partner row that does not exist is no error; the setting and the pairs are still cleared, so
// remains of a partner can be removed with the same call.
String SyncPartnerManager::DeletePartner(int32_t id)
{
    FileSet* fs = m_engine->GetFileSet();
    KalTransaction tx(0);
    {
        KalRow r = PartnerRow(fs, id);
        if (r && !r.IsNew() && r.Delete() != 0)
            return "The synchronisation settings cannot be deleted.";
    }
    // The protected password lies outside the partner row and has to be emptied separately.
    if (m_engine->SetSetting(PasswordSetting(id).c_str(), "") != 0)
        return "The synchronisation settings cannot be deleted.";
    TBed cond(PairPartner, TBed::Equal, long(id));
    KalSelect sel(fs, KalTable::SyncCalendarPair, &cond);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r && !r.IsNew() && r.Delete() != 0)
            return "The synchronisation settings cannot be deleted.";
    }
    if (tx.Commit() != 0)
        return "The synchronisation settings cannot be deleted.";
    return "";
}

// A zero field sets no limit, and both fields must agree. Platz 3 with LoginId 0 is seen by every
// login at workstation 3.
int SyncPartnerManager::IsPartnerVisible(const SyncPartnerSettings& p, int32_t platz, int32_t loginId)
{
    return (p.Platz == 0 || p.Platz == platz) && (p.LoginId == 0 || p.LoginId == loginId);
}

// A row with both fields 0 applies to everyone, so changing it takes an administrator.
int SyncPartnerManager::MayChangePartner(const SyncPartnerSettings& p, int isAdmin)
{
    return isAdmin || p.Platz != 0 || p.LoginId != 0;
}

// Loads the stored partner and hands it to the Run that works on settings. Pairs are read only for
// KalChoice 1; otherwise that Run receives an empty list.
String SyncPartnerManager::Run(int32_t partnerId, String& warnings)
{
    SyncPartnerSettings partner;
    if (!ReadPartner(partnerId, partner))
        return "Internal Error";
    SyncCalendarPairs pairs;
    if (partner.KalChoice == 1)
        ReadPairs(partnerId, pairs);
    String error = Run(partner, pairs, warnings);
    // Clears the plain password that ReadPartner put into the settings, whether the run succeeded
    // or not.
    partner.Password.Clear();
    return error;
}
