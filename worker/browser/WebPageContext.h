#pragma once
// WebPageContext: what a page generator of the browser interface gets from the frame that runs
// it (KalWebServer's tag dispatch). The frame has found the request's session and its
// "TDWSession" state, holds the state's lock shared (generators only read the state; the form
// actions change it under the exclusive lock), has registered the thread with the database and
// lent a pooled engine, whose current login is the state's `Login`.
//
// A generator appends its HTML to `output` and returns 1, also when it wrote nothing. It
// never releases the session, the engine or the lock: the frame does that on every path.
#include "IServer.h"
#include "OutputBuffer.h"

class OmbraKalender;
class WebSessionState;
class KalWebServer;

struct WebPageContext {
    OmbraKalender* engine;            // the pooled engine of the request (never null)
    WebSessionState& state;           // the session's state, locked shared by the frame
    IServerConnection* connection;    // the accepted connection
    IServerRequest* request;          // the parsed request (query and form fields)
    KalWebServer* server = nullptr;   // the web server (login page url, pool); may be null in tests
};

// A page generator: `parameter` is the tag text after its keyword (may be empty, never null).
using WebGenerator = int (*)(WebPageContext& page, const char* parameter, OutputBuffer* output);
