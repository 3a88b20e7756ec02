/*
 * Sends one client-interface request to its handler in two passes over the url. The first takes
 * the batch lock shared for the six urls that read objects; the second runs the handler, whose
 * return value goes back to the server unchanged.
 */
#include "ClientInterface.h"

#include "ApiFrame.h"

int ClientInterface::Handle(AddUrl url, IServerConnection* connection, IServerRequest* request)
{
    ApiFrame f(m_server, connection, request);
    // Starts unlocked, because MultiOperation takes the same mutex exclusively and would block on
    // a shared hold of its own thread. Being declared after the frame, the lock is released before
    // the frame is destroyed.
    std::shared_lock<std::shared_mutex> reading(m_batches, std::defer_lock);
    switch (url) {
    case AddUrl::TidoraSearch:
    case AddUrl::TidoraGetObjects:
    case AddUrl::TidoraGetObject:
    case AddUrl::TidoraGetTermine:
    case AddUrl::TidoraGetEreignisse:
    case AddUrl::TidoraGetAufgaben: reading.lock(); break;
    default: break;
    }
    switch (url) {
    case AddUrl::TidoraLogin: return Login(f);
    case AddUrl::TidoraLogout: return Logout(f);
    case AddUrl::TidoraGetUnique: return GetUnique(f);
    case AddUrl::TidoraGetKalRight: return GetKalRight(f);
    case AddUrl::TidoraGetKalId: return GetKalId(f);
    case AddUrl::TidoraGetKals: return GetKals(f);
    case AddUrl::TidoraGetAz: return GetAz(f);
    case AddUrl::TidoraSearch: return Search(f);
    case AddUrl::TidoraGetObjects: return GetObjects(f);
    case AddUrl::TidoraGetObject: return GetObject(f);
    case AddUrl::TidoraGetTermine:
    case AddUrl::TidoraGetEreignisse:
    case AddUrl::TidoraGetAufgaben: return GetDayObjects(f, url);
    case AddUrl::TidoraSaveAufgabe: return SaveSingle(f, KalObjectAufgabe);
    case AddUrl::TidoraSaveEreignis: return SaveSingle(f, KalObjectEreignis);
    case AddUrl::TidoraSaveTermin: return SaveSingle(f, KalObjectTermin);
    case AddUrl::TidoraMultiOperation: return MultiOperation(f);
    default: return f.PlainNotFound();
    }
}
