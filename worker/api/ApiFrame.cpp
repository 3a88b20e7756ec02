/*
 * Holds what one request borrows from the server and writes its answer. RequireLogin fetches the
 * session, TakeEngine registers the thread and then borrows an engine, and the engine pointer is
 * valid only from there until GiveBackEngine. Handlers must finish all work on the engine, the
 * calendar lookups included, before they answer, as the answers return the engine before the first
 * write.
 */
#include "ApiFrame.h"

#include "DataBase.h"

ApiFrame::ApiFrame(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
    : m_server(server), m_connection(connection), m_request(request)
{
}

ApiFrame::~ApiFrame()
{
    GiveBackEngine();
    if (m_session)
        m_server.ReleaseSession(m_session);
}

bool ApiFrame::RequireLogin()
{
    // The session is kept even when it has no login value; the destructor releases it after the
    // 403.
    m_session = m_server.GetSession(m_connection, m_request);
    m_value = dynamic_cast<ApiSessionValue*>(m_server.GetSessionValue(m_session, ApiSessionValueName));
    if (m_value)
        return true;
    Forbidden();
    return false;
}

bool ApiFrame::TakeEngine()
{
    DataBase::ThreadStart();
    m_threadStarted = true;
    m_slot = m_server.AcquireKalender();
    if (m_slot < 0) {
        // No slot was got, so this only undoes the thread registration.
        GiveBackEngine();
        m_server.SendServiceUnavailable(m_connection, m_request);
        return false;
    }
    m_engine = m_server.GetKalender(m_slot);
    return true;
}

void ApiFrame::SetLogin()
{
    m_engine->SetAktLogin(m_value ? m_value->login.get() : nullptr);
}

// Can be called repeatedly: slot and flag are reset, so the destructor finds nothing more to
// return after an answer has given both back.
void ApiFrame::GiveBackEngine()
{
    if (m_slot >= 0) {
        // The next request on this engine starts without a login of this session.
        m_engine->SetAktLogin(nullptr);
        m_server.ReleaseKalender(m_slot);
        m_slot = -1;
        m_engine = nullptr;
    }
    if (m_threadStarted) {
        DataBase::ThreadEnd();
        m_threadStarted = false;
    }
}

OmbraBenutzer* ApiFrame::KalByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The text is compared over its full length, case included, and the first match in the list
    // wins.
    for (OmbraBenutzer* k = m_engine->GetBenutzer(); k; k = k->GetNext())
        if (!k->IsLinked() && std::string(k->GetText().GetS(), size_t(k->GetText().Length())) == name)
            return k;
    return nullptr;
}

OmbraBenutzer* ApiFrame::KalById(int32_t id)
{
    for (OmbraBenutzer* k = m_engine->GetBenutzer(); k; k = k->GetNext())
        if (!k->IsLinked() && k->GetId() == id)
            return k;
    return nullptr;
}

bool ApiFrame::Has(const char* name) const
{
    return FindParameter(m_request->parameters, name) != nullptr;
}

bool ApiFrame::HasValue(const char* name) const
{
    const RequestField* f = FindParameter(m_request->parameters, name);
    return f && f->hasValue;
}

const char* ApiFrame::Value(const char* name) const
{
    const RequestField* f = FindParameter(m_request->parameters, name);
    return f ? f->GetValue() : nullptr;
}

const unsigned char* ApiFrame::Body() const
{
    return reinterpret_cast<const unsigned char*>(m_request->Body());
}

int32_t ApiFrame::BodyLength() const
{
    return m_request->Body() ? m_request->bodyLength : 0;
}

int ApiFrame::PlainNotFound()
{
    GiveBackEngine();
    if (m_session) {
        m_server.ReleaseSession(m_session);
        // Cleared so the destructor does not release the session a second time.
        m_session = nullptr;
    }
    // The qualified name calls IServer's own handler directly, bypassing any override.
    return m_server.IServer::HandleDynamicRequest(m_connection, m_request);
}

int ApiFrame::Forbidden()
{
    GiveBackEngine();
    std::string answer = ApiAnswer403(Extra());
    m_connection->Write(answer.data(), int(answer.size()));
    return 1;
}

int ApiFrame::Send(const std::string& head, const void* body, size_t length)
{
    GiveBackEngine();
    // The limit counts the body alone: 16384 bytes are still joined to the head, 16385 go out
    // separately.
    if (body && length > 0 && length <= SingleWriteLimit) {
        // A small answer leaves in one piece: one send instead of two, one segment to read.
        std::string answer = head;
        answer.append(static_cast<const char*>(body), length);
        m_connection->Write(answer.data(), int(answer.size()));
        return 1;
    }
    m_connection->Write(head.data(), int(head.size()));
    if (body && length > 0)
        m_connection->Write(body, int(length));
    return 1;
}
