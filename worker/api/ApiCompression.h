#pragma once
// The zlib pair of the client interface: the bodies of the several-objects and batch requests
// and of their answers are one zlib stream (RFC 1950, default level) when the query holds
// "Encrypted" (which, despite its name, only compresses). Both ends use these two.
//
// The output buffer grows in steps of 10000 bytes. A damaged stream is not an error: the
// output holds what could be decoded, and the readers of the body then find too few bytes.
// InflateBuffer stops at `limit` output bytes: a body that would unpack to more is refused
// (result ApiInflateTooLarge, output emptied), so a small request cannot make the worker
// allocate without bound.
#include "ApiProtocol.h"

constexpr size_t ApiZlibStep = 10000;

// Both return ApiInflateOk (the stream's end result is not reported, as the callers ignore it)
// or, for InflateBuffer, ApiInflateTooLarge.
enum ApiInflateResult { ApiInflateOk = 0, ApiInflateTooLarge = 1 };

int DeflateBuffer(const unsigned char* input, size_t length, ApiBytes& output);
int InflateBuffer(const unsigned char* input, size_t length, ApiBytes& output, size_t limit = ApiMaxInflatedBody);
