#pragma once
// ScriptError: what went wrong in a script, and where.
//
// Every failure of the engine (a syntax error while parsing, a run-time error while a
// statement or an expression runs, a refused operation in a restricted context, a stop)
// is described by one ScriptError: a code from the table below, the message text, and the
// line and position (both counted from 1) of the place in the script text. A place that is
// not known (an expression rebuilt from compiled bytes, a call from C++) has line 0.
//
// Text() gives the one-line form that the engine writes to its error output:
//   "Error in line 3, position 7: Unknown variable 'x'"
// or, without a place, "Error: Unknown variable 'x'".
#include <string>

enum ScriptErrorCode {
    SE_NONE = 0,
    SE_SYNTAX = 1,        // the text does not follow the grammar
    SE_UNDEFINED = 2,     // a variable without a value was read
    SE_NO_FUNCTION = 3,   // no procedure or built-in function of that name
    SE_ARGUMENTS = 4,     // wrong number or kind of arguments
    SE_TYPE = 5,          // an operation on values of the wrong kind
    SE_DIVISION = 6,      // division by zero
    SE_NOT_ALLOWED = 7,   // refused in a restricted context
    SE_AUTOMATION = 8,    // an automation object or call failed
    SE_STOPPED = 9,       // the script was stopped from outside
    SE_LIMIT = 10,        // the step or time limit of the context was reached
    SE_DEPTH = 11,        // procedures or expressions nested too deeply
    SE_TOO_LONG = 12,     // a text grew beyond the context's limit
    SE_FILE = 13,         // a file could not be read or written
    SE_COMPILED = 14,     // compiled expression bytes are damaged
    SE_USER = 15,         // raised by the script itself
    SE_COUNT
};

struct ScriptError {
    int code = SE_NONE;
    std::string message;   // the detail, e.g. "Unknown variable 'x'"
    int line = 0;          // 1-based; 0 when unknown
    int column = 0;        // 1-based position in the line; 0 when unknown

    bool IsSet() const { return code != SE_NONE; }
    void Clear()
    {
        code = SE_NONE;
        message.clear();
        line = 0;
        column = 0;
    }
    // Stops, limits and depth errors end the whole run: `try` does not catch them.
    bool IsFatal() const { return code == SE_STOPPED || code == SE_LIMIT || code == SE_DEPTH; }
    std::string Text() const;

    // The general text of a code ("Syntax error", "Division by zero", ...); "" for an
    // unknown code.
    static const char* CodeText(int code);
};
