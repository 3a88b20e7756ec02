#pragma once
// Running whole script files and the line-by-line console, for the program entry points that
// run scripts (script files with /E and /X, the console with /I).
//
// ExecScriptFile reads the file and runs it in the context (the context's rights apply; the
// callers of /E and /X pass a context with full rights, since the local user named the
// file). Answer: 0 when the script ran to its end, to `quit` or `exit`; SE_FILE when the file
// cannot be read; otherwise the error's code (also the context's last error, written to its
// error output).
//
// RunScriptConsole writes the prompt "=>", reads a line through the context's IOContext, runs
// it (followed by "\nquit\n", as the command window does) and starts again, until the input
// ends or a line runs `exit`. The context is made interactive for the time of the console.
#include "DBParser.h"
#include "EvalContext.h"

int ExecScriptFile(const char* path, EvalContext& context);
int RunScriptConsole(EvalContext& context, DBParser& parser);
