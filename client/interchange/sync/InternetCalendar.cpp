// InternetCalendar: see the header.
#include "InternetCalendar.h"

#include <cstdlib>
#include <cstring>

#include "ApiAnswerReader.h"
#include "ApiCompression.h"
#include "ApiProtocol.h"
#include "ApiRequests.h"
#include "KalChangeMask.h"
#include "KalObjectLine.h"
#include "KalSearch.h"
#include "LinkedCalendar.h"
#include "OmbraBenutzer.h"
#include "SyncOperationList.h"
#include "SyncPartnerManager.h"
#include "SyncRights.h"
#include "SysSslSocket.h"

namespace {

constexpr int BatchSize = 1000;
constexpr int StrongestFloor = 128;   // no cipher below 128 bits is offered or accepted

// Text that starts with no number reads as 0, which the callers below take as "not given" and
// replace by a default.
long AtolOf(const std::string& text)
{
    return std::atol(text.c_str());
}

const char SavingHeading[] = "Errors occured during saving the following object:";
const char DeletingHeading[] = "Errors occured during deleting the following object:";
const char ChangedLine[] = " The external object has been changed during the synchronisation.";
const char DoubledLine[] = " (The object will be ignored, but it may also happen, that the object will be doubled)";

}   // namespace

const char* InternetKindText(int id)
{
    switch (id) {
    case 727: return InternetKindName;
    case 728: return InternetConnectFailedText;
    case 729: return InternetSecurityErrorText;
    case 730: return InternetWriteErrorText;
    case 731: return InternetReadErrorText;
    case 732: return InternetInvalidLoginText;
    default: return "";
    }
}

// ---- the connection string -----------------------------------------------------------------

InternetConnection ParseInternetConnection(const char* connection)
{
    // Traced for "host:8080#YN56#2048": the address part is "host:8080", the letters give tls 1
    // and certificateCheck 0, the second "#" is found behind "56", so strength is 56 and
    // keyExchange 2048, and the colon then splits off port 8080. A null pointer reads like an
    // empty text and gives an empty address with the defaults.
    InternetConnection c;
    std::string text = connection ? connection : "";
    size_t hash = text.find('#');
    // Without a "#", hash is npos and substr takes the whole text.
    std::string address = text.substr(0, hash);
    if (hash != std::string::npos) {
        size_t p = hash + 1;
        for (int letter = 0; letter < 2; ++letter, ++p) {
            char ch = p < text.size() ? text[p] : '\0';
            // A text that ends too early gives the zero character and stops here as well. What was
            // read before the stop stays: "host#Y" leaves tls on, the certificate check off and
            // both numbers at their defaults.
            if (ch != 'Y' && ch != 'N')
                goto done;
            if (letter == 0) {
                c.tls = ch == 'Y';
                c.explicitTls = 1;
            } else {
                c.certificateCheck = ch == 'Y';
            }
        }
        // p stands behind the two letters here, so the strength is what lies between p and the
        // second "#".
        size_t second = text.find('#', p);
        if (second != std::string::npos) {
            long strength = AtolOf(text.substr(p, second - p));
            long exchange = AtolOf(text.substr(second + 1));
            if (strength != 0)
                c.strength = int(strength);
            if (exchange != 0)
                c.keyExchange = int(exchange);
        }
    }
done:
    size_t colon = address.find(':');
    c.address = address.substr(0, colon);
    if (colon != std::string::npos) {
        long port = AtolOf(address.substr(colon + 1));
        c.port = port != 0 ? int(port) : 80;
    }
    return c;
}

std::string InternetConnectionString(const std::string& address, int tls, int check, const std::string& strength,
                                     const std::string& keyExchange)
{
    // Each text part is cut to 99 characters. Both "#" are written even when the numbers are
    // empty, so ParseInternetConnection finds the second one and keeps its defaults for empty
    // numbers. Example: "host", 1, 0, "128" and "1024" give "host#YN128#1024".
    return address.substr(0, 99) + "#" + (tls ? "Y" : "N") + (check ? "Y" : "N") + strength.substr(0, 99) + "#" +
           keyExchange.substr(0, 99);
}

// ---- the answer bytes ------------------------------------------------------------------------

class InternetCalendar::Source : public ApiByteSource {
public:
    // The buffer and the read position belong to the calendar and not to this object. One socket
    // read can bring the end of an answer head together with the start of its body; the Source
    // that read the head is gone by then, and the one made in ReadBody goes on at the same
    // position.
    explicit Source(InternetCalendar& k) : m_k(k) {}
    bool ReadByte(unsigned char& byte, int timeoutSeconds) override
    {
        if (!m_k.HasSocket())
            return false;
        if (m_k.m_position >= m_k.m_inBuffer) {
            // The buffer is allocated at the first read and then reused, also by later
            // connections.
            if (!m_k.m_buffer)
                m_k.m_buffer = std::make_unique<unsigned char[]>(size_t(m_k.m_bufferSize));
            int received = 0;
            // Both counters go to 0 before the read, so that after a failed read the old bytes are
            // not handed out a second time.
            m_k.m_inBuffer = 0;
            m_k.m_position = 0;
            // A read that succeeds with 0 bytes also counts as the end of the data; otherwise the
            // line below the refill would hand out a byte that was not received.
            if (m_k.SocketRead(m_k.m_buffer.get(), m_k.m_bufferSize, received, timeoutSeconds) != 0 || received <= 0)
                return false;
            m_k.m_inBuffer = received;
        }
        byte = m_k.m_buffer[size_t(m_k.m_position++)];
        return true;
    }

private:
    InternetCalendar& m_k;
};

InternetCalendar::InternetCalendar(SyncPartnerManager* manager) : RemoteCalendar(manager) {}

InternetCalendar::~InternetCalendar()
{
    // Inside a destructor virtual calls reach this class's own versions, so Close ends in
    // InternetCalendar::SocketClose even when a derived class replaces the socket operations. The
    // calendar list is a chain of raw pointers owned here and has to be deleted by hand.
    m_requests.clear();
    InternetCalendar::Close();
    OmbraBenutzer::DeleteList(m_calendars);
    m_calendars = nullptr;
    ClearFound();
}

int InternetCalendar::SocketConnect(const InternetConnection& c)
{
    if (c.tls) {
        auto* s = new SysSslSocket(1);
        s->SetCertificateCheck(c.certificateCheck);
        // A configured strength of 0 or 56 becomes 128, while 256 stays 256.
        s->SetMinEncryptionStrength(c.strength < StrongestFloor ? StrongestFloor : c.strength);
        s->SetMinKeyExchange(c.keyExchange);
        if (!m_trustFile.empty())
            s->SetTrustFile(m_trustFile.c_str());
        m_socket = s;
    } else {
        m_socket = new SysSocket();
    }
    // m_socket is set before the connection is tried, so a failed attempt leaves a socket object
    // behind. The caller has to close it, as Open does, and has to call SocketClose before
    // connecting again, because the pointer is overwritten without a delete.
    return m_socket->ConnectTo(c.address.c_str(), c.port, 0);
}

int InternetCalendar::SocketRead(unsigned char* buffer, int size, int& received, int timeoutSeconds)
{
    // The callers test for a non-zero result, so a call without a socket ends like a failed read.
    // received is not touched in this case; ReadByte sets it to 0 beforehand.
    if (!m_socket)
        return 7;
    return m_socket->Read(buffer, size, &received, timeoutSeconds);
}

int InternetCalendar::SocketWrite(const void* data, size_t length)
{
    if (!m_socket)
        return 7;
    return m_socket->Write(data, int(length));
}

void InternetCalendar::SocketClose()
{
    // Setting the pointer to null makes repeated calls harmless: Open closes before it connects,
    // its failure path closes again, and so does the destructor.
    if (m_socket) {
        m_socket->Hangup(0);
        delete m_socket;
        m_socket = nullptr;
    }
}


#ifndef _WIN32
SyncWindowHandle InternetCalendar::CreatePage(SyncWindowHandle)
{
    return nullptr;
}
#endif

void InternetCalendar::Close()
{
    SocketClose();
    // Bytes left over from this connection must not be read as the start of the first answer on
    // the next one.
    m_inBuffer = 0;
    m_position = 0;
}

void InternetCalendar::ClearFound()
{
    // The list and its read index are reset together; an old index would make WeiterSuchen skip
    // the first results of the next search.
    m_found.clear();
    m_foundNext = 0;
}

String InternetCalendar::Exchange(const std::string& head, const std::vector<unsigned char>* body, int timeout)
{
    // An empty return value means that an answer head arrived, whatever its status, so the callers
    // check m_status themselves. The body is still waiting in the stream: it has to be taken with
    // ReadBody or SkipBody before the next Exchange, which would otherwise read body bytes as an
    // answer head.
    if (SocketWrite(head.data(), head.size()) != 0)
        return InternetWriteErrorText;
    if (body && !body->empty() && SocketWrite(body->data(), body->size()) != 0)
        return InternetWriteErrorText;
    Source source(*this);
    ApiAnswerHead answer;
    // After an error m_status and m_contentLength still hold the values of the previous answer,
    // which is why the callers look at the returned text first.
    if (!ApiReadAnswerHead(source, timeout, answer))
        return InternetReadErrorText;
    m_status = answer.status;
    m_contentLength = answer.contentLength;
    if (answer.serverVersion)
        m_serverVersion = answer.serverVersion;
    // An answer without a cookie keeps the earlier line, so the requests that follow a login go on
    // carrying the cookie received before.
    if (answer.hasCookie)
        m_cookieLine = ApiCookieLine(answer.cookie);
    return "";
}

int InternetCalendar::ReadBody(std::vector<unsigned char>& body)
{
    Source source(*this);
    body.clear();
    int ok = ApiReadAnswerBody(source, m_contentLength, body) ? 0 : 7;
    // The length is used up with the body. Callers that depend on it, such as SaveObject with its
    // 4-byte id, therefore test m_contentLength before they call this.
    m_contentLength = 0;
    return ok;
}

int InternetCalendar::SkipBody()
{
    // The bytes are read and dropped, which brings the kept-alive connection to the start of the
    // next answer.
    std::vector<unsigned char> ignored;
    return ReadBody(ignored);
}

// ---- open, login, rights ---------------------------------------------------------------------

String InternetCalendar::Open(const char* connection)
{
    m_connection = ParseInternetConnection(connection);
    // An open connection is replaced. The cookie goes with it, so both requests below are sent
    // without the session of an earlier connection, and before any Login on this one.
    SocketClose();
    m_inBuffer = 0;
    m_position = 0;
    m_cookieLine.clear();
    m_serverVersion = 1;
    int rc = SocketConnect(m_connection);
    if (rc != 0) {
        Close();
        return rc == 11 || rc == 12 ? InternetSecurityErrorText : InternetConnectFailedText;
    }
    // From here on the socket is connected, so each error return goes through this helper and
    // leaves no half-opened connection.
    auto fail = [this](const String& e) {
        Close();
        return e;
    };
    String e = Exchange(ApiRequestGetKals(m_cookieLine), nullptr, ApiShortTimeout);
    if (e.Length())
        return fail(e);
    std::vector<unsigned char> body;
    // The order of the tests matters: the body is read only when the status and the length fit. An
    // empty calendar list answer counts as a read error.
    if (m_status != 200 || m_contentLength <= 0 || ReadBody(body) != 0)
        return fail(InternetReadErrorText);
    std::vector<KalListRecord> records;
    if (!ApiReadKalList(body.data(), body.size(), records))
        return fail(InternetReadErrorText);
    // The old list is deleted only after the new one was read completely, so a failure up to this
    // point keeps the earlier calendars.
    OmbraBenutzer::DeleteList(m_calendars);
    m_calendars = nullptr;
    // Appending behind the last element keeps the calendars in the order in which they were sent.
    OmbraBenutzer* last = nullptr;
    for (const KalListRecord& r : records) {
        auto* cal = new OmbraBenutzer();
        cal->SetId(r.id);
        cal->SetText(r.name.c_str());
        if (last)
            last->SetNext(cal);
        else
            m_calendars = cal;
        last = cal;
    }
    e = Exchange(ApiRequestGetUnique(m_cookieLine), nullptr, ApiShortTimeout);
    if (e.Length())
        return fail(e);
    if (m_status != 200 || m_contentLength <= 0 || ReadBody(body) != 0)
        return fail(InternetReadErrorText);
    m_uniqueId.assign(body.begin(), body.end());
    m_uniqueId = m_uniqueId.c_str();   // up to a zero byte, as the text is kept
    return "";
}

String InternetCalendar::Login(const char* name, const char* password, int stored)
{
    if (!HasSocket())
        return InternetWriteErrorText;
    // A password record of this installation never travels; a password travels only over TLS
    // with a checked certificate, or over plain HTTP the partner was set up for.
    if (stored)
        return LoginNeedsTlsText;
    int safe = m_connection.tls ? m_connection.certificateCheck : m_connection.explicitTls;
    if (!safe)
        return LoginNeedsTlsText;
    std::string form = ApiLoginBody(name ? name : "", password ? password : "", 3);
    String e = Exchange(ApiRequestLogin(form, m_cookieLine), nullptr, ApiShortTimeout);
    if (e.Length())
        return e;
    // The body is taken for a refused login too, so that another attempt on the same connection
    // starts at its own answer. m_status is not changed by this and can be tested afterwards.
    SkipBody();
    return m_status == 200 ? String() : String(InternetInvalidLoginText);
}

int InternetCalendar::CheckKalRights(int32_t kalId, int32_t options, String& warnings)
{
    String e = Exchange(ApiRequestGetKalRight(kalId, m_cookieLine), nullptr, ApiShortTimeout);
    std::vector<unsigned char> body;
    // The rights have to be exactly 4 bytes, the number decoded below. A failed exchange skips
    // these tests, since m_status would then belong to an earlier answer. A failure is added to
    // the warnings and returns 0, just like missing rights.
    if (!e.Length() && (m_status != 200 || m_contentLength != 4 || ReadBody(body) != 0 || body.size() != 4))
        e = InternetReadErrorText;
    if (e.Length()) {
        warnings.Add(e);
        warnings.Add("\r\n");
        return 0;
    }
    int32_t r = ApiGetInt32(body.data());
    const String missing = MissingSyncRights(r, options);
    if (!missing.Length())
        return 1;
    // The dash stands in the warning when the calendar id is not in the list fetched by Open.
    String name("-");
    for (OmbraBenutzer* c = m_calendars; c; c = c->GetNext())
        if (c->GetId() == kalId) {
            name = c->GetText();
            break;
        }
    AddMissingRightsWarning(warnings, name, missing);
    return 0;
}

// ---- objects ---------------------------------------------------------------------------------

String InternetCalendar::CreateObject(int kind, std::unique_ptr<OmbraObject>& object, String&)
{
    // Nothing is sent here; the object first reaches the worker with SaveObject. When no object of
    // this kind can be made, object is null and the return value is still empty, so the caller has
    // to check the pointer.
    object = SyncPartnerManager::NewObjectOfKind(kind);
    if (object)
        object->GetIdList().ClearList();
    return "";
}

String InternetCalendar::CopyObject(int, OmbraObject* target, const OmbraObject* source, int& ok, String&)
{
    SyncCopyObjectData(target, source);
    ok = 1;
    return "";
}

void InternetCalendar::AppendReport(String& warnings, int kind, const OmbraObject* object, int deleting,
                                    const std::vector<std::string>& problems)
{
    // Both headings are followed by two indented lines for the object, then "Errors:" and one line
    // per problem. The text is appended, so reports of several objects collect in the same
    // warnings.
    warnings.Add(deleting ? DeletingHeading : SavingHeading);
    warnings.Add("\r\n ");
    warnings.Add(ObjectLine(kind, object, 0));
    warnings.Add("\r\n ");
    warnings.Add(ObjectLine(kind, object, 1));
    warnings.Add("\r\nErrors:\r\n");
    for (const std::string& p : problems) {
        warnings.Add(p.c_str());
        warnings.Add("\r\n");
    }
}

void InternetCalendar::TakeStoredState(OmbraObject* neu, const OmbraObject* stored, int32_t givenId)
{
    // A given id marks a newly created object; the stored copy is then not looked at.
    if (givenId != 0) {
        neu->SetId(givenId, 0);
        neu->SetSeqNoChange(0);
        return;
    }
    // The engine's rule: a content change (not only references or states) sent with the
    // stored stamp moves the number on.
    constexpr int32_t content = KalChangeAll & ~(KalChangeExternalRefs | KalChangeState);
    // Example: with equal date and time and number 6 in both copies, a changed content bit moves
    // the new copy to 8. If the date differs, or only references or states changed, it stays at 6.
    // Date, time and number all have to match, so a copy with a fresh stamp is left alone.
    if (stored && stored->GetSeqNoChange() == neu->GetSeqNoChange() &&
        stored->GetLastModifiedDate() == neu->GetLastModifiedDate() &&
        stored->GetLastModifiedTime().GetValue() == neu->GetLastModifiedTime().GetValue() &&
        (stored->Compare(*neu) & content) != 0)
        neu->SetSeqNoChange(neu->GetSeqNoChange() + 2);
}

String InternetCalendar::DeleteObject(int kind, OmbraObject* stored, int& ok, String& warnings)
{
    // There are two ways to fail: a returned text means that the exchange itself broke down, while
    // an empty text with ok = 0 means that the worker refused this one object. An object without
    // an id needs no deletion and counts as done.
    ok = 1;
    if (!stored || stored->GetId() == 0)
        return "";
    ApiBytes body;
    // Only the stored copy follows, so the third flag is off; SaveObject sets it because it
    // appends the new copy as well.
    ApiAppendSaveFlags(body, {false, true, false});
    if (!ApiAppendObject(body, *stored, 3))
        return InternetWriteErrorText;
    String e = Exchange(ApiRequestSave(kind, int32_t(body.size()), m_cookieLine), &body, ApiLongTimeout);
    if (e.Length())
        return e;
    if (m_status == 200) {
        SkipBody();
        return "";
    }
    if (m_status == 404) {
        ok = 0;
        std::vector<unsigned char> text;
        // The body is the worker's own explanation and becomes the problem line of the report.
        // Without a body, ok = 0 is the only sign of the refusal.
        if (m_contentLength > 0) {
            if (ReadBody(text) != 0)
                return InternetReadErrorText;
            AppendReport(warnings, kind, stored, 1, {std::string(text.begin(), text.end())});
        }
        return "";
    }
    if (m_status == 409) {
        ok = 0;
        SkipBody();
        AppendReport(warnings, kind, stored, 1, {ChangedLine, DoubledLine});
        return "";
    }
    return InternetReadErrorText;
}

String InternetCalendar::SaveObject(int kind, OmbraObject* stored, OmbraObject* neu, int& ok, String& warnings)
{
    ok = 1;
    if (!neu)
        return "";
    // A stored copy without an id or with an empty id list is treated as absent, so the object is
    // sent as a new one.
    if (stored && (stored->GetId() == 0 || stored->GetIdList().GetCount() == 0))
        stored = nullptr;
    ApiBytes body;
    ApiAppendSaveFlags(body, {stored == nullptr, stored != nullptr, true});
    // The stored copy comes before the new one, and the flags written above tell which of them
    // follow.
    if ((stored && !ApiAppendObject(body, *stored, 3)) || !ApiAppendObject(body, *neu, 3))
        return InternetWriteErrorText;
    String e = Exchange(ApiRequestSave(kind, int32_t(body.size()), m_cookieLine), &body, ApiLongTimeout);
    if (e.Length())
        return e;
    if (m_status == 200) {
        int32_t given = 0;
        // A body of exactly 4 bytes is the id of a newly created object. Any other length is
        // skipped and given stays 0, so TakeStoredState applies the rule for a changed object.
        if (m_contentLength == 4) {
            std::vector<unsigned char> id;
            if (ReadBody(id) != 0)
                return InternetReadErrorText;
            given = ApiGetInt32(id.data());
        } else {
            SkipBody();
        }
        TakeStoredState(neu, stored, given);
        return "";
    }
    if (m_status == 404) {
        ok = 0;
        if (m_contentLength > 0) {
            std::vector<unsigned char> text;
            if (ReadBody(text) != 0)
                return InternetReadErrorText;
            AppendReport(warnings, kind, neu, 0, {std::string(text.begin(), text.end())});
        }
        return "";
    }
    if (m_status == 409) {
        ok = 0;
        SkipBody();
        // The conflict concerns the copy on the other side, so the report shows the stored object,
        // or the new one when there is none.
        AppendReport(warnings, kind, stored ? stored : neu, 0, {ChangedLine, DoubledLine});
        return "";
    }
    return InternetReadErrorText;
}

String InternetCalendar::GetObjectById(int kind, int32_t id, std::unique_ptr<OmbraObject>& object, const OmbraObject*,
                                       int& missing, String&)
{
    object.reset();
    // Announced objects are answered from memory without a request. GetObjects has to run before
    // this: an entry not fetched yet still has state 1 and no object, and would be reported as
    // missing. For an id announced twice the first entry answers.
    for (ObjectRequest& r : m_requests) {
        if (r.kind != kind || r.id != id)
            continue;
        if (r.object) {
            // The caller gets a copy, so the entry can answer the same id again.
            object = r.object->GetCopy();
            missing = 0;
        } else {
            missing = r.state == 0 ? 0 : 1;
        }
        return "";
    }
    missing = 1;
    String e = Exchange(ApiRequestGetObject(id, m_cookieLine), nullptr, ApiLongTimeout);
    if (e.Length())
        return e;
    if (m_status != 200 && m_status != 201)
        return InternetReadErrorText;
    std::vector<unsigned char> body;
    if (ReadBody(body) != 0)
        return InternetReadErrorText;
    if (body.empty()) {
        // A null object has two meanings: status 201 with an empty body says that it exists but is
        // not visible (missing 0), status 200 with an empty body that it is not there (missing 1).
        missing = m_status == 201 ? 0 : 1;
        return "";
    }
    missing = 0;
    const unsigned char* p = body.data();
    int32_t left = int32_t(body.size());
    std::unique_ptr<OmbraObject> o = ApiReadObject(p, left, 3);
    if (!o || o->GetKalObjectType() != kind)
        return InternetReadErrorText;
    object = std::move(o);
    return "";
}

// ---- search ----------------------------------------------------------------------------------

String InternetCalendar::StartSearch(KalSearch& search, OmbraKalender*, long& count, String&)
{
    ClearFound();
    count = 0;
    // FillStream writes into a buffer of exactly this size, so both calls have to use the same
    // format number, 3. A negative size ends the search before anything is sent.
    int32_t size = search.GetStreamSize(3);
    if (size < 0)
        return InternetWriteErrorText;
    ApiBytes body(static_cast<size_t>(size));
    search.FillStream(body.data(), 3);
    String e = Exchange(ApiRequestSearch(int32_t(body.size()), m_cookieLine), &body, ApiLongTimeout);
    if (e.Length())
        return e;
    std::vector<unsigned char> answer;
    if (m_status != 200 || ReadBody(answer) != 0)
        return InternetReadErrorText;
    const unsigned char* p = answer.data();
    int32_t left = int32_t(answer.size());
    // ApiReadObject moves p forward and lowers left, so the loop runs until the answer is used up.
    // The whole result is in memory afterwards, and WeiterSuchen needs no network. An empty answer
    // is a successful search with count 0.
    while (left > 0) {
        std::unique_ptr<OmbraObject> o = ApiReadObject(p, left, 3);
        // One unreadable object discards the whole result, so a search never continues with half
        // of its objects.
        if (!o) {
            ClearFound();
            count = 0;
            return InternetReadErrorText;
        }
        m_found.push_back(std::move(o));
        ++count;
    }
    return "";
}

String InternetCalendar::WeiterSuchen(std::unique_ptr<OmbraObject>& object, String&, long&)
{
    object.reset();
    // Each object is moved out and handed over once. After the last one object stays null, which
    // tells the caller that the search is finished.
    if (m_foundNext < m_found.size())
        object = std::move(m_found[m_foundNext++]);
    return "";
}

void InternetCalendar::EndSearch()
{
    ClearFound();
}

// ---- batches ---------------------------------------------------------------------------------

String InternetCalendar::AddObjectRequest(int kind, int32_t id)
{
    // The request is only noted here. Duplicates are kept, and each takes its own place in the
    // batch.
    ObjectRequest r;
    r.kind = kind;
    r.id = id;
    m_requests.push_back(std::move(r));
    return "";
}

String InternetCalendar::ClearObjectRequests()
{
    m_requests.clear();
    return "";
}

String InternetCalendar::GetObjects()
{
    for (size_t first = 0; first < m_requests.size(); first += BatchSize) {
        size_t n = std::min<size_t>(BatchSize, m_requests.size() - first);
        ApiBytes ids;
        // The order of the ids is the order in which the answer is read below, entry by entry
        // against the same index.
        for (size_t i = 0; i < n; ++i)
            ApiPutInt32(ids, m_requests[first + i].id);
        ApiBytes packed;
        DeflateBuffer(ids.data(), ids.size(), packed);
        String e =
            Exchange(ApiRequestGetObjects(int32_t(packed.size()), m_cookieLine), &packed, ApiBatchTimeout(int(n)));
        if (e.Length())
            return e;
        std::vector<unsigned char> answer;
        if (m_status != 200 || m_contentLength <= 0 || ReadBody(answer) != 0)
            return InternetReadErrorText;
        ApiBytes plain;
        if (InflateBuffer(answer.data(), answer.size(), plain) != ApiInflateOk)
            return InternetReadErrorText;
        const unsigned char* p = plain.data();
        int32_t left = int32_t(plain.size());
        // One entry is expected for each id sent; an answer that breaks off is an error. Entries
        // filled before the error keep their objects.
        for (size_t i = 0; i < n; ++i) {
            ObjectRequest& r = m_requests[first + i];
            ApiBatchEntry entry;
            if (!ApiReadBatchEntry(p, left, r.id, r.kind, 3, entry))
                return InternetReadErrorText;
            // A hidden object gets state 0. Any status other than hidden or sent leaves the entry
            // unchanged, which for a fresh request means state 1, no such object.
            if (entry.status == ApiObjectHidden) {
                r.state = 0;
            } else if (entry.status == ApiObjectSent) {
                if (!entry.object || entry.object->GetKalObjectType() != r.kind)
                    return InternetReadErrorText;
                r.object = std::move(entry.object);
            }
        }
    }
    return "";
}

String InternetCalendar::MultiOperation(SyncOperationList& list, String& warnings)
{
    const int count = list.GetCount();
    for (int first = 0; first < count; first += BatchSize) {
        int n = std::min(BatchSize, count - first);
        ApiBytes records;
        // i counts through the whole list and not from 0 in each batch, so the same index finds
        // the kind, the objects and the done mark again when the results are read.
        for (int i = first; i < first + n; ++i)
            if (!ApiAppendMultiOperation(records, list.GetKind(i), list.GetOperation(i), list.GetObjectA(i),
                                         list.GetObjectB(i), 3))
                return InternetWriteErrorText;
        ApiBytes packed;
        DeflateBuffer(records.data(), records.size(), packed);
        String e =
            Exchange(ApiRequestMultiOperation(int32_t(packed.size()), m_cookieLine), &packed, ApiBatchTimeout(n));
        if (e.Length())
            return e;
        std::vector<unsigned char> answer;
        if (m_status != 200 || m_contentLength <= 0 || ReadBody(answer) != 0)
            return InternetReadErrorText;
        ApiBytes plain;
        if (InflateBuffer(answer.data(), answer.size(), plain) != ApiInflateOk)
            return InternetReadErrorText;
        const unsigned char* p = plain.data();
        int32_t left = int32_t(plain.size());
        for (int i = first; i < first + n; ++i) {
            MultiOperationResult result;
            ApiResultRead read = ApiReadMultiResult(p, left, result);
            // Fewer results than operations are allowed: the rest of this batch stays without the
            // done mark, and the loop goes on with the next batch.
            if (read == ApiResultRead::End)
                break;
            if (read == ApiResultRead::Bad)
                return InternetReadErrorText;
            OmbraObject* a = list.GetObjectA(i);
            OmbraObject* b = list.GetObjectB(i);
            if (result.result != 0) {
                // With a new copy b there are three cases. If b has no id yet, it takes the one
                // sent, so a result id of 57 gives b id 57 and change number 0. If the ids are
                // equal, the rule for a changed object applies. A different id means that results
                // and operations are out of step, and the run stops.
                if (result.id != 0 && b) {
                    if (b->GetId() == 0)
                        TakeStoredState(b, a, result.id);
                    else if (b->GetId() != result.id)
                        return InternetReadErrorText;
                    else
                        TakeStoredState(b, a, 0);
                } else if (result.id != 0 && (!a || a->GetId() != result.id)) {
                    // Without b the operation is a deletion, and the id sent back has to be that
                    // of a.
                    return InternetReadErrorText;
                }
                // The mark is set after the id checks, so an operation with a wrong id does not
                // count as done.
                list.SetDone(i);
            }
            // A report is taken over for successful operations as well as failed ones. A missing b
            // selects the heading for deletions.
            if (!result.report.empty())
                AppendReport(warnings, list.GetKind(i), a ? a : b, b == nullptr, {result.report});
        }
    }
    return "";
}
