// SyncPartnerManager: the manager's kinds and numbers, and the run of one partner.
#include "InternetCalendar.h"
#include "KalSearch.h"
#include "LinkedCalendar.h"
#include "SyncPartnerManager.h"

namespace {
// LogIn hands this back as its error text. Run goes on only while the error is empty, so a
// cancelled dialog ends the run just as a failed login does.
const char AbortByUser[] = "Abort by user";
constexpr int MaxLoginText = 48;

// One row per kind of object: the option bit that switches the pass on, the value for the search,
// and the progress text for each side.
struct PassKind {
    int32_t bit;
    int32_t what;   // KalSearch::What
    const char* local;
    const char* remote;
};
// LocalPhase, RemotePhase and RecoverTransfer all walk this table, so its order is the order of
// the passes in each of them.
constexpr PassKind Passes[] = {
    {SyncAppointments, 0, "Scanning local appointments", "Scanning external appointments"},
    {SyncEvents, 1, "Scanning local events", "Scanning external events"},
    {SyncTasks, 2, "Scanning local tasks", "Scanning external tasks"},
};

// Leaves out what starts after the end of the date range (no end: nothing).
int AfterEnd(const OmbraObject* o, XDatum end)
{
    // The test is strict: an object whose base date equals the end still takes part, and so does
    // one without a valid base date.
    return end.IsValid() && o->GetBaseDate().IsValid() && o->GetBaseDate() > end;
}

// A search moves its position to each hit it gives: every pass starts again at the range's start.
void Rewind(KalSearch& search, XDatum from)
{
    search.From = from;
    search.FromTime = XTime();
    search.FromPos = 0;
    search.Ende = 0;
}

// Works on a copy and shortens only what is over the limit: a text of length 60 comes back with
// 48, one of 20 unchanged.
String Cut(const String& s)
{
    String r(s);
    if (r.Length() > MaxLoginText)
        r.SetLength(MaxLoginText);
    return r;
}
}   // namespace

SyncPartnerManager::SyncPartnerManager(OmbraKalender* engine, SyncUserInterface* ui)
    : m_engine(engine), m_ui(ui), m_operations(std::make_unique<SyncOperationList>())
{
    // The connection kinds in the wizard's order: database server, shared folder, internet.
    AddKind(std::make_unique<ServerCalendar>(this));
    AddKind(std::make_unique<SharedFolderCalendar>(this));
    AddKind(std::make_unique<InternetCalendar>(this));
}

SyncPartnerManager::~SyncPartnerManager()
{
    // The kinds close their connections before the list goes.
    while (!m_kinds.empty())
        m_kinds.pop_back();
}

void SyncPartnerManager::AddKind(std::unique_ptr<RemoteCalendar> kind)
{
    // A kind of a number already listed takes that kind's place (one kind per number).
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it) {
        RemoteCalendar* old = it->get();
        if (old->GetKind() != kind->GetKind())
            continue;
        // The new kind takes over both neighbours, and the pointers that led to the old one are
        // turned to it, before the list entry is overwritten. That assignment destroys the old
        // kind, so no link may still lead to it by then.
        kind->Manager = this;
        kind->Previous = old->Previous;
        kind->Next = old->Next;
        (old->Previous ? old->Previous->Next : m_first) = kind.get();
        (old->Next ? old->Next->Previous : m_last) = kind.get();
        *it = std::move(kind);
        return;
    }
    // m_kinds owns the kind, while m_first, m_last, Next and Previous are plain pointers. They are
    // set before the move, because the move leaves kind empty.
    kind->Manager = this;
    kind->Previous = m_last;
    kind->Next = nullptr;
    if (m_last)
        m_last->Next = kind.get();
    else
        m_first = kind.get();
    m_last = kind.get();
    m_kinds.push_back(std::move(kind));
}

// Gives null for a number that no listed kind has; Run turns that into an error before it uses the
// connection.
RemoteCalendar* SyncPartnerManager::FindKind(int kind) const
{
    for (RemoteCalendar* k = m_first; k; k = k->Next)
        if (k->GetKind() == kind)
            return k;
    return nullptr;
}

int SyncPartnerManager::NextLinkedFileSet()
{
    // Hands out the current number and steps on. After LastLinkedFileSet it starts again at
    // FirstLinkedFileSet, so numbers come round again in a long session.
    int n = m_nextLinked;
    m_nextLinked = n >= LastLinkedFileSet ? FirstLinkedFileSet : n + 1;
    return n;
}

// Picks the credentials in one of three ways: the current login's name with the session password,
// a dialog, or the name and password stored with the partner. An empty result means logged in;
// anything else is the error text that stops the run.
String SyncPartnerManager::LogIn(const SyncPartnerSettings& partner, RemoteCalendar* connection)
{
    String name, password;
    if (partner.UserChoice == 0) {
        OmbraLogin* login = m_engine->GetAktLogin();
        if (login)
            name = login->GetName();
        if (!m_sessionPassword.empty()) {
            password = m_sessionPassword.c_str();
        } else {
            // Without a session password the user is asked, with the current login's name already
            // in name. With no user interface there is nobody to ask, which counts as a cancel.
            if (!m_ui ||
                !m_ui->AskLogin("Please enter the username and password for the remote Tidora.", name, password))
                return AbortByUser;
            name = Cut(name);
            password = Cut(password);
        }
    } else if (partner.UserName.Length() == 0) {
        if (!m_ui || !m_ui->AskLogin("Please enter the username and password for the remote Tidora.", name, password))
            return AbortByUser;
        name = Cut(name);
        password = Cut(password);
    } else {
        name = partner.UserName;
        password = partner.Password;
    }
    return connection->Login(name.GetS(), password.GetS(), 0);
}

// Fills pairs with local and remote calendar ids. KalChoice 1 takes the table as it is; any other
// value pairs calendars by equal text. CheckPairs must follow, since nothing here looks at rights.
void SyncPartnerManager::MakePairs(const SyncPartnerSettings& partner, const SyncCalendarPairs& tablePairs,
                                   RemoteCalendar* connection, SyncCalendarPairs& pairs)
{
    pairs.clear();
    if (partner.KalChoice == 1) {
        pairs = tablePairs;
        return;
    }
    for (OmbraBenutzer* local = m_engine->GetBenutzer(); local; local = local->GetNext()) {
        if (local->GetServerName().Length())
            continue;
        for (OmbraBenutzer* remote = connection->GetFirstBenutzer(); remote; remote = remote->GetNext()) {
            // Calendars with a server name are left out on both sides. The break keeps one partner
            // per local calendar: if two remote ones carry the same text, the first in the list is
            // taken.
            if (!remote->GetServerName().Length() && remote->GetText() == local->GetText()) {
                pairs.push_back({local->GetId(), remote->GetId()});
                break;
            }
        }
    }
}

// Reduces pairs to those whose rights suffice on both sides for the chosen options, and writes the
// reasons for the others to warnings. A refused pair is no error; the run goes on with the rest.
void SyncPartnerManager::CheckPairs(int32_t options, RemoteCalendar* connection, SyncCalendarPairs& pairs,
                                    String& warnings)
{
    struct Need {
        int32_t option;
        int32_t bits;
        int privateRight;
        const char* reason;
    };
    // Rows with privateRight set count only if private entries are synchronised too. With
    // appointments and private chosen, rights of 0x9 pass the first row (0x9 & 0x9) but fail the
    // 0x400 row, so the calendar is refused.
    static const Need needs[] = {
        {SyncAppointments, 0x1 | 0x8, 0,
         "You need display and edit rights for appointments in the selected calendar to perform a "
         "appointment-sychronisation!"},
        {SyncEvents, 0x2 | 0x10, 0,
         "You need display and edit rights for events in the selected calendar to perform an event-sychronisation!"},
        {SyncTasks, 0x4 | 0x20, 0,
         "You need display and edit rights for tasks in the selected calendar to perform a task-sychronisation!"},
        {SyncAppointments, 0x400, 1,
         "You need private rights for appointments in the selected calendar to perform a "
         "private-appointment-sychronisation!"},
        {SyncEvents, 0x800, 1,
         "You need private rights for events in the selected calendar to perform a private-event-sychronisation!"},
        {SyncTasks, 0x1000, 1,
         "You need private rights for tasks in the selected calendar to perform a private-tasl-sychronisation!"},
    };
    SyncCalendarPairs kept;
    OmbraLogin* login = m_engine->GetAktLogin();
    for (const SyncCalendarPair& p : pairs) {
        OmbraBenutzer* local = m_engine->GetBenutzer(p.LocalKal);
        if (!local)
            continue;   // a pair of a calendar that no longer exists
        // Without a login the rights are 0, so each kind chosen in the options refuses the
        // calendar.
        int32_t r = login ? login->GetKalRecht(p.LocalKal) : 0;
        int refused = 0;
        auto reason = [&](const char* text) {
            // The heading with the calendar's name is written once, before the first reason;
            // refused serves both as that marker and as the verdict below.
            if (!refused) {
                warnings.Add("The following calendar will not be synchronized because of this reason: ");
                warnings.Add(local->GetText());
                warnings.Add("\r\n");
            }
            refused = 1;
            warnings.Add(" ");
            warnings.Add(text);
            warnings.Add("\r\n");
        };
        for (const Need& n : needs) {
            if (!(options & n.option) || (n.privateRight && !(options & SyncPrivate)))
                continue;
            if ((r & n.bits) != n.bits)
                reason(n.reason);
        }
        if (local->GetServerName().Length())
            reason("An external calendar can not be synchronized!");
        // Called even when the local side has already refused, so that the user gets the warnings
        // of both sides in one run.
        int remoteOk = connection->CheckKalRights(p.RemoteKal, options, warnings);
        if (!refused && remoteOk)
            kept.push_back(p);
    }
    // If nothing is left here, the phases skip all their passes because pairs is empty, and the
    // run ends without an error.
    pairs = kept;
}

// Scans this side's calendars kind by kind and gives each object in range to SyncLocalObject. A
// user abort only ends the loops and sets no error itself, so Run still goes on to Transfer with
// what has been queued.
String SyncPartnerManager::LocalPhase(KalSearch& search, RemoteCalendar* connection, int32_t options, XDatum end,
                                      const SyncCalendarPairs& pairs, String& warnings)
{
    String error;
    for (const PassKind& pass : Passes) {
        if (!(options & pass.bit) || m_ui->ShallAbort() || pairs.empty() || error.Length())
            continue;
        m_ui->ProgressMessage(pass.local);
        m_ui->ProgressWorkload(0);
        m_ui->ProgressUpdate(0);
        search.What = pass.what;
        // A connection that can fetch objects in bulk gets two passes over the same hits: the
        // first runs in request mode and is followed by GetObjects, the second does the actual
        // comparison. Other connections get the second pass alone.
        int passes = connection->CanGetObjects() ? 2 : 1;
        if (passes == 2)
            error = connection->ClearObjectRequests();
        for (int p = 0; p < passes && !error.Length(); ++p) {
            int requestMode = passes == 2 && p == 0;
            // The pass before has moved the search position, so without this the second pass would
            // begin where the first one stopped.
            Rewind(search, m_searchFrom);
            m_engine->StartSearch(search);
            m_ui->ProgressWorkload(m_engine->GetMaxSearchCount(search));
            while (!error.Length() && !m_ui->ShallAbort()) {
                std::unique_ptr<OmbraObject> hit = m_engine->WeiterSuchen(search);
                if (!hit)
                    break;
                m_ui->ProgressUpdate(search.Progress);
                if (AfterEnd(hit.get(), end))
                    continue;
                int kind = hit->GetKalObjectType();
                std::unique_ptr<OmbraObject> local = NewObjectOfKind(kind);
                // The hit serves only for its kind, id and date; the object itself is loaded
                // afresh. One that fails to load or belongs to no calendar is passed over without
                // ending the scan.
                if (!local || local->Load(m_engine->GetFileSet(), hit->GetId()) != 0 ||
                    local->GetIdList().GetCount() == 0)
                    continue;
                error = SyncLocalObject(kind, local.get(), connection, options, pairs, warnings, requestMode);
            }
            // This closing call is made however the loop ended: no more hits, an error or an
            // abort. Ende then goes back to 0 so that it does not carry over.
            search.Ende = 1;
            m_engine->StartSearch(search);
            search.Ende = 0;
            if (requestMode && !error.Length())
                error = connection->GetObjects();
        }
        if (pass.bit == SyncEvents)
            m_engine->UnLockTables();
    }
    return error;
}

String SyncPartnerManager::RemotePhase(KalSearch& search, RemoteCalendar* connection, int32_t options, XDatum end,
                                       const SyncCalendarPairs& pairs, String& warnings)
{
    String error;
    for (const PassKind& pass : Passes) {
        if (!(options & pass.bit) || m_ui->ShallAbort() || pairs.empty() || error.Length())
            continue;
        m_ui->ProgressMessage(pass.remote);
        m_ui->ProgressWorkload(0);
        m_ui->ProgressUpdate(0);
        search.What = pass.what;
        Rewind(search, m_searchFrom);
        long count = 0;
        error = connection->StartSearch(search, m_engine, count, warnings);
        if (error.Length())
            break;
        m_ui->ProgressWorkload(count);
        long counter = 0;
        while (!m_ui->ShallAbort()) {
            std::unique_ptr<OmbraObject> remote;
            // The return value carries the error and remote the object; no error and no object
            // together mean the end of the hits.
            error = connection->WeiterSuchen(remote, warnings, counter);
            if (error.Length() || !remote)
                break;
            if (!AfterEnd(remote.get(), end))
                error =
                    SyncRemoteObject(remote->GetKalObjectType(), remote.get(), connection, options, pairs, warnings);
            if (error.Length())
                break;
            // Objects after the end of the range are counted too, since the workload set from
            // count covers all hits of the search.
            ++counter;
            m_ui->ProgressUpdate(counter);
        }
        connection->EndSearch();
    }
    return error;
}

// Carries out the queued operations in one go, for connections that can do so. With an empty queue
// it returns at once, so the open mark is not set for nothing.
String SyncPartnerManager::Transfer(RemoteCalendar* connection, int32_t options, String& warnings)
{
    if (!connection->CanMultiOperation() || m_operations->GetCount() == 0)
        return "";
    m_ui->ProgressMessage("Transferring data");
    m_ui->ProgressWorkload(0);
    m_ui->ProgressUpdate(0);
    // Marked open until the references are written, so that the next run knows when a run
    // ended inside a transfer.
    String open = OpenTransferSetting(connection);
    m_engine->SetSetting(open.GetS(), "1");
    String error = ExecuteOperations(connection, options, warnings);
    // After an error the mark stays, and the next run with this connection goes through
    // RecoverTransfer before it scans.
    if (!error.Length())
        m_engine->SetSetting(open.GetS(), "");
    return error;
}

// The name contains the connection's unique id, so an open transfer with one partner does not
// start a recovery with another. Transfer and RecoverTransfer must both take it from here.
String SyncPartnerManager::OpenTransferSetting(RemoteCalendar* connection)
{
    String name("SyncOpenTransfer ");
    name.Add(connection->GetUniqueId());
    return name;
}

String SyncPartnerManager::RecoverTransfer(KalSearch& search, RemoteCalendar* connection, int32_t options,
                                           const SyncCalendarPairs& pairs, String& warnings)
{
    String open = OpenTransferSetting(connection);
    if (!connection->CanMultiOperation() || !m_engine->GetSetting(open.GetS()).Length())
        return "";
    // A run ended inside a transfer: a new counterpart may be stored there while this side's
    // object has no reference to it yet. Each such counterpart names its local object back; the
    // local object gets the reference without a stamp, which the scan then confirms (or
    // drops when the counterpart does not name it).
    String prefix = connection->GetUniqueId();
    prefix.Add("#");
    String localPrefix = LocalPrefix();
    OmbraBenIdList localKals;
    // The search still lists the local calendars that LocalPhase needs afterwards. They are put
    // aside while the remote ones are searched and are put back below, after an error as well.
    localKals.CopyFrom(search.Kals);
    search.Kals.ClearList();
    for (const SyncCalendarPair& p : pairs)
        search.Kals.AddId(p.RemoteKal);
    String error;
    for (const PassKind& pass : Passes) {
        if (!(options & pass.bit) || pairs.empty() || error.Length())
            continue;
        search.What = pass.what;
        Rewind(search, m_searchFrom);
        long count = 0, counter = 0;
        error = connection->StartSearch(search, m_engine, count, warnings);
        while (!error.Length()) {
            std::unique_ptr<OmbraObject> remote;
            error = connection->WeiterSuchen(remote, warnings, counter);
            if (error.Length() || !remote)
                break;
            SyncReference back = FindReference(remote.get(), localPrefix);
            if (!back.Id)
                continue;
            std::unique_ptr<OmbraObject> local = m_engine->GetObjectById(back.Id);
            // A local object that already has a reference to this connection keeps it; only a
            // missing one is filled in, so repeating the recovery does no harm.
            if (local && local->GetIdList().GetCount() && !FindReference(local.get(), prefix).Id)
                UpdateLocalReference(local->GetId(), local->GetSeqNoChange(), nullptr, prefix, 1, remote->GetId());
        }
        connection->EndSearch();
    }
    search.Kals.CopyFrom(localKals);
    // Cleared only after a complete pass over the chosen kinds; after an error the mark stays and
    // the next run tries again.
    if (!error.Length())
        m_engine->SetSetting(open.GetS(), "");
    return error;
}

// Runs one partner from start to end: open, log in, pair and check calendars, recover, local scan,
// transfer, remote scan, transfer. Each step needs an empty error from those before it, while the
// clean-up at the end is always reached. Returns the error text, or empty on success.
String SyncPartnerManager::Run(const SyncPartnerSettings& partner, const SyncCalendarPairs& tablePairs,
                               String& warnings)
{
    KalSearch search(10, 0, 0);
    ResetOperations();
    String title("Synchronizing with other Tidora: ");
    title.Add(partner.Name);
    m_ui->ProgressStart(title, "Initializing");
    String error;
    SyncCalendarPairs pairs;
    const int32_t options = partner.Options;
    RemoteCalendar* connection = FindKind(partner.Kind);
    if (!connection)
        error = "Internal Error";
    if (!error.Length())
        error = connection->Open(partner.Connection.GetS());
    if (!error.Length())
        error = LogIn(partner, connection);
    XDatum end;
    if (!error.Length()) {
        // Only the last case has an end date; in the other two end stays as constructed. A
        // StartDatum of 0 becomes 10, the same start as in case 1.
        switch (partner.DateRange) {
        case 0: search.From.SetLocal(); break;
        case 1: search.From.SetValue(10); break;
        default:
            search.From.SetValue(partner.StartDatum ? partner.StartDatum : 10);
            end.SetValue(partner.EndDatum);
            break;
        }
        // Kept apart because search.From moves with the hits; Rewind takes the start of each pass
        // from here.
        m_searchFrom = search.From;
        search.Privat = (options & SyncPrivate) ? -1 : 0;
        search.Kals.ClearList();
        for (OmbraBenutzer* cal = m_engine->GetBenutzer(); cal; cal = cal->GetNext())
            search.Kals.AddId(cal->GetId());
        MakePairs(partner, tablePairs, connection, pairs);
        CheckPairs(options, connection, pairs, warnings);
        // Must come before LocalPhase: an object whose reference is still missing would otherwise
        // be scanned as if it had no counterpart.
        error = RecoverTransfer(search, connection, options, pairs, warnings);
        if (!error.Length())
            error = LocalPhase(search, connection, options, end, pairs, warnings);
    }
    if (!error.Length())
        error = Transfer(connection, options, warnings);
    // Drops the operations already transferred, so that the second Transfer carries out only what
    // RemotePhase adds.
    ResetOperations();
    if (!error.Length()) {
        // From here on the search is for the other side, so the local ids give way to the remote
        // ids of the pairs that passed the check.
        search.Kals.ClearList();
        for (const SyncCalendarPair& p : pairs)
            search.Kals.AddId(p.RemoteKal);
        error = RemotePhase(search, connection, options, end, pairs, warnings);
    }
    if (!error.Length())
        error = Transfer(connection, options, warnings);
    ResetOperations();
    // Also reached when opening or logging in failed; only an unknown kind leaves no connection to
    // close.
    if (connection)
        connection->Close();
    m_ui->ProgressEnd();
    return error;
}
