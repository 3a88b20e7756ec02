/*
 * Sends an ".add" request to the client interface, a registered browser action or the engine's
 * default, chosen by the url's place in the name table.
 */
#include "AddDispatcher.h"

#include <memory>

int AddDispatcher::Handle(IServerConnection* connection, IServerRequest* request)
{
    AddUrl url = FindAddUrl(request->url);
    int index = int(url);
    if (url != AddUrl::None && index < AddUrlClientCount)
        return m_client.Handle(url, connection, request);
    // Slots count from 0, so DoLogin (17) is slot 0; an unset std::function tests false and falls
    // through.
    if (url != AddUrl::None && m_browser[size_t(index - AddUrlClientCount)])
        return m_browser[size_t(index - AddUrlClientCount)](connection, request);
    return m_server.IServer::HandleDynamicRequest(connection, request);
}

void AddDispatcher::SetBrowserAction(AddUrl url, Action action)
{
    int index = int(url);
    if (index >= AddUrlClientCount && index < AddUrlCount)
        m_browser[size_t(index - AddUrlClientCount)] = std::move(action);
}

AddDispatcher& AddDispatcher::InstallInto(KalWebServer& server)
{
    auto dispatcher = std::make_shared<AddDispatcher>(server);
    // The lambda's shared_ptr keeps the dispatcher alive, so the returned reference holds only
    // while the server keeps this handler.
    server.SetDynamicHandler(
        [dispatcher](IServerConnection* c, IServerRequest* r) { return dispatcher->Handle(c, r); });
    return *dispatcher;
}
