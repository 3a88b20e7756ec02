#pragma once
// Text helpers of the HTTP engine: header tokens, url decoding and parameter lists.
#include "IServerRequest.h"

#include <string>

// 1 when the comma-separated header value holds `token` (compared without regard to case,
// exact in length; blanks and tabs around an item are ignored; an item of at least two
// characters in double quotes is compared without its quotes), else 0.
int MatchToken(const char* value, const char* token);

// Decodes in place: "%" and two hexadecimal digits become that byte (never decoded again);
// a "%" without two such digits stays; with `plusIsBlank` every "+" becomes a blank.
void UrlDecode(std::string& text, bool plusIsBlank);
// The same on a zero-terminated text; returns the new length.
size_t UrlDecode(char* text, bool plusIsBlank);

// Case-insensitive comparison of two texts (ASCII letters only).
bool EqualsNoCase(const char* a, const char* b);
bool StartsWithNoCase(const char* text, const char* prefix);
bool EndsWithNoCase(const std::string& text, const char* ending);

// Splits "a=1&b&c=x" into parameters appended to `list`, names and values url-decoded with
// "+" as blank. Returns 0, 1 when a name is longer than `maxName` characters (raw), 2 when
// the list would hold more than `maxCount` parameters.
int ParseParameters(const char* text, size_t length, RequestFieldList& list, size_t maxName, size_t maxCount);

// The text for an HTML attribute value or element content: "&", "<", ">", the double quote
// and the apostrophe become entities, every other byte stays.
std::string HtmlAttributeText(const char* text);
