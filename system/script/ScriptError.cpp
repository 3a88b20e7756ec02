/*
 * Turns a ScriptError into one line of text, with the message taking precedence over the general
 * wording from CodeText.
 */
#include "ScriptError.h"

#include <cstdio>

// Returns string literals, which the caller must not free. A code without a case here yields the
// empty string.
const char* ScriptError::CodeText(int code)
{
    switch (code) {
    case SE_NONE: return "No error";
    case SE_SYNTAX: return "Syntax error";
    case SE_UNDEFINED: return "Variable without value";
    case SE_NO_FUNCTION: return "Unknown procedure or function";
    case SE_ARGUMENTS: return "Wrong arguments";
    case SE_TYPE: return "Wrong kind of value";
    case SE_DIVISION: return "Division by zero";
    case SE_NOT_ALLOWED: return "Not allowed in a restricted script";
    case SE_AUTOMATION: return "Automation error";
    case SE_STOPPED: return "Script stopped";
    case SE_LIMIT: return "Script limit reached";
    case SE_DEPTH: return "Nested too deeply";
    case SE_TOO_LONG: return "Text too long";
    case SE_FILE: return "File error";
    case SE_COMPILED: return "Damaged compiled expression";
    case SE_USER: return "Error raised by the script";
    default: return "";
    }
}

std::string ScriptError::Text() const
{
    std::string detail = message.empty() ? std::string(CodeText(code)) : message;
    if (line > 0) {
        // The fixed words take 27 characters and two ints at most 11 each, so 64 bytes suffice;
        // the detail is appended outside the buffer.
        char head[64];
        std::snprintf(head, sizeof head, "Error in line %d, position %d: ", line, column);
        return head + detail;
    }
    return "Error: " + detail;
}
