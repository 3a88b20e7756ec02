#pragma once
// The check that a browser action which changes the session's state was posted by a page of
// this server: a request whose "Origin" or "Referer" header names another host (and port)
// than its "Host" header is refused, so that a page of another site cannot make a logged-in
// browser create, change or delete calendar objects in its user's name. A request that
// carries neither header (a typed url, a client that sends neither) is taken; a header that
// names no host (for example "null") counts as another host.
#include "IServerRequest.h"

bool IsSameOriginRequest(const IServerRequest& request);
