#pragma once
// The decoders of mail texts (RFC 2045 quoted-printable and base64, RFC 2047 encoded words).
// Texts are byte strings of any length (8-bit, as they came).
//
// QuotedPrintableDecode: "=" and two hexadecimal digits (either case) give that byte; "="
// before a line end (CR, LF, or CR LF) is a soft break and goes with that line end; any other
// "=" is kept as it stands, and so is what follows it. Every other byte is kept.
//
// Base64Decode: the standard alphabet; bytes outside it are skipped; "=" ends a group early:
// a group whose fourth character is "=" gives two bytes, whose third is "=" one; an incomplete
// last group is dropped.
//
// DecodeEncodedWords: every "=?charset?X?text?=" word of a header value is replaced by its
// bytes: X is "B" or "Q" in either case; "B" words are base64, "Q" words quoted-printable with
// "_" standing for a blank. The character set is not converted (the system's text is 8-bit).
// A word that breaks the form (no "?" after the character set, another letter, no "?" after
// the letter, no closing "?=") and everything after it stay as they are. Blanks and tabs
// between two encoded words are dropped, as RFC 2047 asks.
#include <string>

std::string QuotedPrintableDecode(const std::string& text);
std::string QuotedPrintableDecode(const char* text, size_t length);
std::string Base64Decode(const std::string& text);
std::string Base64Decode(const char* text, size_t length);
std::string DecodeEncodedWords(const std::string& value);

// The decoders a line at a time, for bodies read line by line (MimeParser):
// Base64DecodeAppend takes any piece of base64 text and keeps an unfinished group in the state
// for the next piece; QuotedPrintableDecodeLine decodes one line (without its line end) and
// appends it with CR LF, or without one when the line ends in a soft break "=". Both give what
// the whole-text decoders give for the body the lines make (each line and CR LF).
struct Base64State {
    int group[4] = {};
    int count = 0;
};
void Base64DecodeAppend(const char* text, size_t length, Base64State& state, std::string& out);
void QuotedPrintableDecodeLine(const char* line, size_t length, std::string& out);
