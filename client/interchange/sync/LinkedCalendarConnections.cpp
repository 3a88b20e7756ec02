// LinkedCalendarConnections: see the header.
#include "LinkedCalendarConnections.h"

#include <algorithm>

#include "FileManager.h"
#include "OmbraKalender.h"

namespace {

// Keeps connections to other installations open, so that a local calendar which stands for a
// remote one can read and save objects there. Each request goes through Connect, which reuses the
// link of that engine and calendar or opens a new one, then works with the link's own engine.
// Objects cross over as copies whose calendar entry is exchanged between the local and the remote
// calendar id. A store error drops the link, so the next request connects afresh. Ending a link
// ends an engine, which calls CloseAll again; links therefore leave m_links before they are
// destroyed.
const char CalendarMissing[] = "The calendar doesn't exist in the remote Tidora!";
const char TooMany[] = "Too many connections to other Tidora installations!";
const char NotRead[] = "The object could not be read from the other Tidora.";
const char NotStored[] = "The object could not be stored in the other Tidora.";

int IsShareName(const std::string& server)
{
    // The last character decides: "\\srv\cal\" is opened as a folder, "srv" or "srv:1970" as a
    // server address.
    return !server.empty() && (server.back() == '\\' || server.back() == '/');
}

int SameStamp(const OmbraObject& a, const OmbraObject& b)
{
    // All three must agree for the object to count as unchanged since it was read.
    return a.GetSeqNoChange() == b.GetSeqNoChange() && a.GetLastModifiedDate() == b.GetLastModifiedDate() &&
           a.GetLastModifiedTime().GetValue() == b.GetLastModifiedTime().GetValue();
}

// The calendar list entry kal of from as the entry to of the object's list (with its mark).
void TakeEntry(OmbraObject& object, int32_t to, const OmbraObject& from, int32_t kal)
{
    OmbraBenIdList& list = object.GetIdList();
    // Keeps an id from being entered twice; the mark is overwritten in either case.
    if (!list.IsIdIn(to))
        list.AddId(to);
    list.SetAsk(to, from.GetIdList().GetAsk(kal), from.GetIdList().GetAskLogin(kal));
}

}   // namespace

LinkedCalendarConnections::LinkedCalendarConnections() = default;

LinkedCalendarConnections::~LinkedCalendarConnections()
{
    // The connections' own engines end here too and report to no one.
    std::vector<std::unique_ptr<Link>> links;
    // With the member list already empty, the CloseAll calls made by the ending engines find
    // nothing to work on.
    links.swap(m_links);
    links.clear();
}

void LinkedCalendarConnections::Drop(Link* link)
{
    auto it = std::find_if(m_links.begin(), m_links.end(),
                           [link](const std::unique_ptr<Link>& l) { return l.get() == link; });
    if (it == m_links.end())
        return;
    // Out of the list before the connection ends: its engine's end calls CloseAll again.
    std::unique_ptr<Link> gone = std::move(*it);
    m_links.erase(it);
    gone.reset();
}

void LinkedCalendarConnections::CloseAll(OmbraKalender& engine)
{
    // The links are collected first and destroyed after the loop; ending one inside it would
    // re-enter CloseAll and change the list under the iterator.
    std::vector<std::unique_ptr<Link>> gone;
    for (auto it = m_links.begin(); it != m_links.end();) {
        if ((*it)->engine == &engine) {
            gone.push_back(std::move(*it));
            it = m_links.erase(it);
        } else {
            ++it;
        }
    }
    gone.clear();
}

LinkedCalendarConnections::Link* LinkedCalendarConnections::Connect(OmbraKalender& engine, const OmbraBenutzer& cal,
                                                                    String& error)
{
    std::string server = cal.GetServerName().GetS();
    std::string remoteName = cal.GetKalenderName().Length() ? cal.GetKalenderName().GetS() : cal.GetText().GetS();
    // Any change to the server, the login or the calendar name gives a different key, and the old
    // link is then replaced instead of reused.
    std::string key = server + '\n' + cal.GetUserName().GetS() + '\n' + cal.GetPassword().GetS() + '\n' + remoteName;
    for (auto& l : m_links) {
        if (l->engine != &engine || l->kalId != cal.GetId())
            continue;
        if (l->key == key && l->connection->GetEngine())
            return l.get();
        // Drop erases from the list this loop walks, so the loop must be left at once.
        Drop(l.get());
        break;
    }
    long number = 0;
    // Takes the lowest number no link holds: with the first two in use it is FirstFileSet + 2. It
    // stays 0 when the range is full.
    for (long n = FirstFileSet; n <= LastFileSet && !number; ++n)
        if (std::none_of(m_links.begin(), m_links.end(),
                         [n](const std::unique_ptr<Link>& l) { return l->number == n; }))
            number = n;
    if (!number) {
        error = TooMany;
        return nullptr;
    }
    auto link = std::make_unique<Link>();
    link->engine = &engine;
    link->kalId = cal.GetId();
    link->key = key;
    link->number = number;
    std::string connection = server;
    if (IsShareName(server)) {
        link->connection = std::make_unique<SharedFolderCalendar>(nullptr);
    } else {
        link->connection = std::make_unique<ServerCalendar>(nullptr);
        // ServerCalendar::Open refuses a text without a colon, so the port is added here: "srv"
        // becomes "srv:1970".
        if (connection.find(':') == std::string::npos)
            connection += ":1970";
    }
    // Must come before Open. The connection has no manager, so without a fixed number each one
    // would attach under the same first number.
    link->connection->UseFileSetNumber(number);
    error = link->connection->Open(connection.c_str());
    if (!error.Length())
        error = link->connection->Login(cal.GetUserName().GetS(), cal.GetPassword().GetS(), 0);
    // The link is not in the list yet, so returning destroys it, which closes the connection and
    // leaves its number free.
    if (error.Length())
        return nullptr;
    // The first calendar whose text equals the name is taken; remoteKal staying 0 means none
    // matched.
    for (OmbraBenutzer* c = link->connection->GetFirstBenutzer(); c && !link->remoteKal; c = c->GetNext())
        if (c->GetText() == String(remoteName.c_str()))
            link->remoteKal = c->GetId();
    if (!link->remoteKal) {
        error = CalendarMissing;
        return nullptr;
    }
    // The list holds pointers, so the returned address stays valid while the list grows, until the
    // link is dropped.
    m_links.push_back(std::move(link));
    return m_links.back().get();
}

std::unique_ptr<OmbraObject> LinkedCalendarConnections::GetObject(OmbraKalender& engine, const OmbraBenutzer& cal,
                                                                  int32_t objectId, String& error)
{
    Link* link = Connect(engine, cal, error);
    if (!link)
        return nullptr;
    OmbraKalender& there = *link->connection->GetEngine();
    FileManager::ClearError();
    std::unique_ptr<OmbraObject> o = there.GetObjectById(objectId);
    if (!o) {
        // Only a store error drops the link. An object that simply isn't there returns null
        // without an error text.
        if (FileManager::HasError()) {
            error = NotRead;
            Drop(link);
        }
        return nullptr;
    }
    if (!o->GetIdList().IsIdIn(link->remoteKal) || !there.CanSeeObject(o.get()))
        return nullptr;
    std::unique_ptr<OmbraObject> shown = o->GetCopy();
    // The caller sees the object in its local calendar only, with that entry's mark; the other
    // calendars there are not shown. The id stays the remote one, which Save needs to find the
    // object again.
    shown->GetIdList().ClearList();
    TakeEntry(*shown, cal.GetId(), *o, link->remoteKal);
    shown->SetId(o->GetId(), cal.GetId());
    return shown;
}

int LinkedCalendarConnections::GetIdentity(OmbraKalender& engine, const OmbraBenutzer& cal, String& uniqueId,
                                           int32_t& kalId, String& error)
{
    Link* link = Connect(engine, cal, error);
    if (!link)
        return 0;
    uniqueId = link->connection->GetUniqueId();
    kalId = link->remoteKal;
    return 1;
}

// Answers 1 when done, 0 with an error text, 2 when the save is refused, and 3 when the object
// there was changed or removed meanwhile. A null edited object asks for deletion.
int LinkedCalendarConnections::Save(OmbraKalender& engine, const OmbraBenutzer& cal, const OmbraObject* previous,
                                    OmbraObject* edited, int overwrite, String& error)
{
    const OmbraObject* any = edited ? edited : previous;
    if (!any)
        return 1;
    Link* link = Connect(engine, cal, error);
    if (!link)
        return 0;
    OmbraKalender& there = *link->connection->GetEngine();
    const int32_t remoteKal = link->remoteKal;
    const int32_t localKal = cal.GetId();

    std::unique_ptr<OmbraObject> current;
    if (previous && previous->GetId() > 0) {
        FileManager::ClearError();
        current = there.GetObjectById(previous->GetId());
        if (!current && FileManager::HasError()) {
            error = NotRead;
            Drop(link);
            return 0;
        }
        // An object that has left this calendar is treated as gone, even if other calendars there
        // still hold it.
        if (current && !current->GetIdList().IsIdIn(remoteKal))
            current.reset();
        if (!current) {
            // Gone from the calendar there: nothing left to delete; a change stores it anew
            // only when the user says so.
            if (!edited)
                return 1;
            if (!overwrite)
                return 3;
        } else if (!overwrite && !SameStamp(*current, *previous)) {
            return 3;
        }
    }

    if (!edited && !current)
        return 1;
    std::unique_ptr<OmbraObject> neu;
    if (!edited) {
        neu = current->GetCopy();
        // Deleting takes out this calendar alone: a list of 4 and 9 with remoteKal 4 is saved with
        // 9, while a list of just 4 becomes empty and the whole object is deleted below.
        neu->GetIdList().RemoveId(remoteKal);
    } else {
        neu = edited->GetCopy();
        // References, states and calendars of the local copy mean nothing there; the stored
        // object's own are put in their place when it exists.
        neu->ClearExtRef();
        neu->ClearStatus();
        neu->GetIdList().ClearList();
        if (current) {
            neu->SetId(current->GetId(), 0);
            neu->GetIdList().CopyFrom(current->GetIdList());
            OmbraObject::ExternalRef ref;
            for (int i = 0; current->GetExternalRef(i, ref); ++i)
                neu->AddExternalRef(ref);
            neu->SetMnr(current->GetMnr(), current->GetFendral());
            // Carries the stamp of the object just read, not the edited copy's, which may be older
            // when overwrite is set.
            neu->SetLastModified(current->GetLastModifiedDate(), current->GetLastModifiedTime());
            neu->SetSeqNoChange(current->GetSeqNoChange());
        } else {
            neu->SetId(0, 0);
            neu->SetLastModified(XDatum(), XTime());
            neu->SetSeqNoChange(0);
        }
        if (edited->GetIdList().IsIdIn(localKal))
            TakeEntry(*neu, remoteKal, *edited, localKal);
        else
            neu->GetIdList().RemoveId(remoteKal);
    }
    std::vector<KalSaveProblem> problems;
    const int kind = neu->GetKalObjectType();
    FileManager::ClearError();
    // An empty calendar list means deletion, or nothing to do when no object is stored there; that
    // counts as success.
    int rc = neu->GetIdList().GetCount() == 0
                 ? (current ? there.SaveObjectWithAll(kind, current.get(), nullptr, 0, 1, 1, 1, problems) : 1)
                 : there.SaveObjectWithAll(kind, current.get(), neu.get(), 0, 1, 1, 1, problems);
    // Looked at before rc, and the first problem other than a failed mail decides. A failed mail
    // alone doesn't make the save a refusal.
    for (const KalSaveProblem& p : problems) {
        if (p.code == KalSaveProblem::Changed)
            return 3;
        if (p.code != KalSaveProblem::MailFailed)
            return 2;
    }
    if (!rc) {
        error = NotStored;
        // No problem explains the failure, so the connection is given up and the next request
        // opens a new one.
        Drop(link);
        return 0;
    }
    return 1;
}
