#pragma once
// AddDispatcher: the worker's handler of ".add" urls. It finds the url in the table of 40
// names (AddUrlTable.h) and runs the client interface's handler, or the browser action that
// the browser interface registered for the name. A url that matches no name, or a browser
// action nobody registered, gets the engine's plain 404 (and the connection closes).
//
// InstallInto makes a dispatcher that the server owns (through its dynamic handler, so it
// lives as long as the server's requests) and returns it for the browser actions to be added.
#include "AddUrlTable.h"
#include "ClientInterface.h"

#include <array>
#include <functional>

class AddDispatcher {
public:
    using Action = std::function<int(IServerConnection* connection, IServerRequest* request)>;

    explicit AddDispatcher(KalWebServer& server) : m_server(server), m_client(server) {}

    // The handler's result: 1 the connection goes on, 0 it closes.
    int Handle(IServerConnection* connection, IServerRequest* request);
    // A browser form action (AddUrl::DoLogin and later).
    void SetBrowserAction(AddUrl url, Action action);
    static AddDispatcher& InstallInto(KalWebServer& server);

    ClientInterface& Client() { return m_client; }

private:
    KalWebServer& m_server;
    ClientInterface m_client;
    std::array<Action, AddUrlCount - AddUrlClientCount> m_browser;
};
