// OmbraKalender: calendars of other installations (the rules are in OmbraKalender.h).
#include "OmbraKalender.h"

namespace {

// One pointer shared by all OmbraKalender objects in the process. While it is null, saves and
// lookups for linked calendars end early with 0, null or an empty string, and
// GetConnectionErrorCode reports each linked calendar as unavailable.
KalLinkedConnections* g_linkedConnections = nullptr;

const char NoConnectionsText[] = "No connection to the calendar's installation ";

}   // namespace

// Keeps only the raw pointer and never deletes it, so the object must stay alive until another
// pointer or null is set here.
void OmbraKalender::SetLinkedConnections(KalLinkedConnections* connections)
{
    g_linkedConnections = connections;
}

KalLinkedConnections* OmbraKalender::GetLinkedConnections()
{
    return g_linkedConnections;
}

// A null or unlinked calendar has no connection to fail and gives 0. For a linked one the answer
// is the outcome last recorded by NoteConnection; no connection is attempted here.
int OmbraKalender::GetConnectionErrorCode(const OmbraBenutzer* cal) const
{
    if (!cal || !cal->IsLinked())
        return 0;
    if (!g_linkedConnections)
        return KalConnectionUnavailable;
    return m_connectionErrors.count(cal->GetId()) ? KalConnectionUnavailable : 0;
}

String OmbraKalender::GetConnectionErrorString(const OmbraBenutzer* cal) const
{
    if (!GetConnectionErrorCode(cal))
        return String();
    auto it = m_connectionErrors.find(cal->GetId());
    // The lookup can miss only when there are no linked connections at all, because otherwise the
    // code above came from this very map. The general text with the server name covers that case.
    if (it != m_connectionErrors.end())
        return String(it->second.c_str());
    std::string text = NoConnectionsText + std::string(cal->GetServerName().GetS());
    return String(text.c_str());
}

// An empty text means the attempt succeeded and removes the entry, so the map holds just the
// calendars whose last noted attempt failed.
void OmbraKalender::NoteConnection(const OmbraBenutzer& cal, const String& error)
{
    if (error.Length())
        m_connectionErrors[cal.GetId()] = error.GetS();
    else
        m_connectionErrors.erase(cal.GetId());
}

const OmbraBenutzer* OmbraKalender::LinkedCalendarOf(const OmbraObject* previous, const OmbraObject* edited) const
{
    // A stored linked calendar id settles the matter: if that calendar is gone or no longer linked
    // the result is null, and the id lists are not tried.
    if (previous && previous->GetLinkedKalId() != 0) {
        const OmbraBenutzer* cal = GetBenutzer(previous->GetLinkedKalId());
        return cal && cal->IsLinked() ? cal : nullptr;
    }
    // The previous state comes first, so an object whose edited list has dropped its linked
    // calendar still resolves to that calendar.
    for (const OmbraObject* o : {previous, edited}) {
        if (!o)
            continue;
        const OmbraBenIdList& list = o->GetIdList();
        for (int i = 0; i < list.GetCount(); ++i) {
            const OmbraBenutzer* cal = GetBenutzer(list[i]);
            if (cal && cal->IsLinked())
                return cal;
        }
    }
    return nullptr;
}

// A result of 0 covers three cases: no linked calendar, no connections set, or a failed save. Only
// the failed save leaves a text for GetConnectionErrorString.
int OmbraKalender::ConnectionSave(const OmbraObject* previous, OmbraObject* edited, int overwrite)
{
    const OmbraBenutzer* cal = LinkedCalendarOf(previous, edited);
    if (!cal || !g_linkedConnections)
        return 0;
    String error;
    int rc = g_linkedConnections->Save(*this, *cal, previous, edited, overwrite, error);
    // Success is judged by rc alone: a nonzero rc clears the recorded error even if Save filled in
    // a text, and rc 0 always records one.
    NoteConnection(*cal, rc == 0 ? (error.Length() ? error : String("Can't connect!")) : String());
    return rc;
}

int OmbraKalender::ConnectionSaveTermin(const OmbraTermin* previous, OmbraTermin* edited, int overwrite)
{
    return ConnectionSave(previous, edited, overwrite);
}

int OmbraKalender::ConnectionSaveEreignis(const OmbraEreignis* previous, OmbraEreignis* edited, int overwrite)
{
    return ConnectionSave(previous, edited, overwrite);
}

int OmbraKalender::ConnectionSaveAufgabe(const OmbraAufgabe* previous, OmbraAufgabe* edited, int overwrite)
{
    return ConnectionSave(previous, edited, overwrite);
}

std::unique_ptr<OmbraObject> OmbraKalender::ConnectionGetExternalObject(int32_t objectId, const OmbraBenutzer* cal,
                                                                        int32_t* kind)
{
    if (kind)
        *kind = 0;
    if (!cal || !cal->IsLinked() || !g_linkedConnections || objectId <= 0)
        return nullptr;
    String error;
    std::unique_ptr<OmbraObject> o = g_linkedConnections->GetObject(*this, *cal, objectId, error);
    // The error text decides here, not the pointer: a null object with an empty text counts as a
    // working connection and clears an earlier error.
    NoteConnection(*cal, error);
    if (o && kind)
        *kind = o->GetKalObjectType();
    return o;
}

String OmbraKalender::ConnectionGetExternalUniqueId(const OmbraBenutzer* cal)
{
    if (!cal)
        return String();
    if (!cal->IsLinked())
        return GetKalUniqueId();
    String unique, error;
    int32_t kalId = 0;
    if (!g_linkedConnections || !g_linkedConnections->GetIdentity(*this, *cal, unique, kalId, error)) {
        // Without connections nothing is recorded, since GetConnectionErrorCode already reports
        // that state by itself.
        if (g_linkedConnections)
            NoteConnection(*cal, error.Length() ? error : String("Can't connect!"));
        return String();
    }
    NoteConnection(*cal, String());
    return unique;
}

// Unlinked calendars answer with their own id; linked ones ask the other installation through the
// same GetIdentity call as ConnectionGetExternalUniqueId and use the id half of its answer.
int32_t OmbraKalender::ConnectionGetExternalKalId(const OmbraBenutzer* cal)
{
    if (!cal)
        return 0;
    if (!cal->IsLinked())
        return cal->GetId();
    String unique, error;
    int32_t kalId = 0;
    if (!g_linkedConnections || !g_linkedConnections->GetIdentity(*this, *cal, unique, kalId, error)) {
        if (g_linkedConnections)
            NoteConnection(*cal, error.Length() ? error : String("Can't connect!"));
        return 0;
    }
    NoteConnection(*cal, String());
    return kalId;
}

void OmbraKalender::LogoutAllConnections()
{
    if (g_linkedConnections)
        g_linkedConnections->CloseAll(*this);
}
