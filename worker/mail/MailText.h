#pragma once
// Small text helpers of the mail code.
#include <cstdarg>
#include <string>
#include <vector>

// printf into a std::string of any length.
std::string MailFormat(const char* format, ...);
std::string MailFormatV(const char* format, va_list args);
// The text without CR and LF (a command or header argument cannot start a new line).
std::string WithoutLineBreaks(const char* text);
// ASCII letters compared without case.
bool EqualsNoCase(const std::string& a, const std::string& b);
std::string LowerAscii(std::string text);
// The entries of a list setting (one text, entries between line feeds; a CR before a line
// feed belongs to the line end): the non-empty ones, in order.
std::vector<std::string> MailListEntries(const std::string& list);
