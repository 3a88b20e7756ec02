#pragma once
// The sender of a received mail and the lists of accepted senders.
//
// SenderAddress(from): the address in a "From" header value: the text after the last "<" up to
// ">" or the end, whatever display name stands before it (quoted or of several words); without
// "<" the whole value without the blanks and tabs around it. At most 499 characters. An
// address that holds CR, LF, "<" or ">" is refused (false): it cannot be answered safely.
//
// SenderAllowed(address, list): an empty list (no entries) accepts every sender. An entry
// with "@" accepts exactly that address; an entry without it accepts every address whose
// domain (the text after the last "@") is exactly that entry. Letters are compared without
// case. (An entry never matches as a part of another text: "example.org" does not accept
// "x@badexample.org", and "bob@example.org" does not accept "evilbob@example.org".)
#include <string>

bool SenderAddress(const std::string& from, std::string& address);
bool SenderAllowed(const std::string& address, const std::string& list);
