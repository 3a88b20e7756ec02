// The client interface's login and logout.
#include "ApiFrame.h"
#include "ClientInterface.h"
#include "FormValues.h"

#include <thread>

int ApiGrantedVersion(const char* requested)
{
    if (requested == nullptr || *requested == 0)
        return 1;
    int32_t v = ParseDecimal(requested);
    return v > 3 ? 3 : v < 1 ? 1 : v;
}

int ClientInterface::Login(ApiFrame& f)
{
    std::string address = f.Connection().GetPeerAddress();
    auto delay = m_throttle.DelayFor(address);
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);

    std::unique_ptr<SessionLogin> login;
    if (f.HasValue("Name") && f.HasValue("Pwd")) {
        if (!f.TakeEngine())
            return 0;
        login = std::make_unique<SessionLogin>(f.Engine().GetFileSet(), f.Value("Name"), f.Value("Pwd"));
        if (!login->HasWebAccess())
            login.reset();
        f.GiveBackEngine();
    }
    if (!login) {
        m_throttle.Failed(address);
        return f.PlainNotFound();
    }
    m_throttle.Succeeded(address);

    int version = ApiGrantedVersion(f.Value("Version"));
    // The logged-in session gets a number and key nobody saw before the login.
    IServerSession* session = m_server.GetSession(&f.Connection(), &f.Request());
    session = m_server.RenewSession(&f.Connection(), &f.Request(), session);
    m_server.SetSessionValue(session, ApiSessionValueName, new ApiSessionValue(version, std::move(login)));
    m_server.ReleaseSession(session);

    f.Request().receiveTimeout = 1200;
    return f.Send(ApiHeadLogin(version, f.Extra()));
}

int ClientInterface::Logout(ApiFrame& f)
{
    // A request of the same session still running loses the login at once; the session goes
    // when the last request gives it back.
    IServerSession* session = m_server.GetSession(&f.Connection(), &f.Request());
    m_server.SetSessionValue(session, ApiSessionValueName, nullptr);
    m_server.ReleaseSession(session);
    m_server.DeleteSession(&f.Connection(), &f.Request());
    return f.PlainNotFound();
}
