#pragma once
// ClientInterface: the 17 handlers of the client interface (README.md of this folder has the
// wire). Each runs in an ApiFrame, answers itself and returns what the server does with the
// connection: 1 go on, 0 close (after the plain 404 of the engine, or a 503).
//
// getunique, getkalid and getkals answer without a login: a client's first contact needs them
// to show the calendars before its user logs in. Every other request needs the session's
// "TDWTidoraSession" value and gets the 403 page without it.
//
// A batch that has begun runs to its end even when its client goes (killed, or its connection
// lost): the client's next run then scans what is stored to pair the counterparts the batch
// created. So that this scan sees the whole batch, the reads of objects (search, one object,
// several objects, day lists) wait while a batch is running, and a batch waits for the reads
// that run. A batch whose client has already gone when its turn comes is left undone (the
// connection closes without an answer): that client's next run may be reading already.
#include <shared_mutex>

#include "AddUrlTable.h"
#include "KalWebServer.h"
#include "LoginThrottle.h"

class ApiFrame;

class ClientInterface {
public:
    explicit ClientInterface(KalWebServer& server) : m_server(server) {}

    // Runs the handler of a client-interface url (AddUrl values below AddUrlClientCount).
    int Handle(AddUrl url, IServerConnection* connection, IServerRequest* request);

    LoginThrottle& Throttle() { return m_throttle; }

    int Login(ApiFrame& f);
    int Logout(ApiFrame& f);
    int GetUnique(ApiFrame& f);
    int GetKalRight(ApiFrame& f);
    int GetKalId(ApiFrame& f);
    int GetKals(ApiFrame& f);
    int GetAz(ApiFrame& f);
    int Search(ApiFrame& f);
    int GetObjects(ApiFrame& f);
    int GetObject(ApiFrame& f);
    int GetDayObjects(ApiFrame& f, AddUrl url);
    int SaveSingle(ApiFrame& f, int32_t family);
    int MultiOperation(ApiFrame& f);

private:
    KalWebServer& m_server;
    LoginThrottle m_throttle;
    std::shared_mutex m_batches;   // held by a batch; shared by the reads of objects
};
