/*
 * Feeds script text to a DBParser, a file in one parse and the console one line per parse, and
 * closes each opened input with lexendstringdo before judging the result.
 */
#include "ScriptRunner.h"

int ExecScriptFile(const char* path, EvalContext& context)
{
    DBParser parser(&context);
    if (parser.lexfiledo(path) != 0) {
        context.SetError(SE_FILE, std::string("The script file '") + (path ? path : "") + "' cannot be read");
        context.OutputError(context.GetLastError().Text().c_str());
        return SE_FILE;
    }
    int answer = parser.yyparse();
    parser.lexendstringdo();
    if (answer == 0)
        return SE_SYNTAX;
    // A stop may leave no error code in the context; SE_STOPPED then stands in for it.
    ExecuteReturn r = parser.GetLastResult();
    if (r == EXEC_ERROR || r == EXEC_STOP)
        return context.GetLastError().code ? context.GetLastError().code : SE_STOPPED;
    return 0;
}

int RunScriptConsole(EvalContext& context, DBParser& parser)
{
    short wasInteractive = context.SetInteractive(1);
    for (;;) {
        context.Output("=>");
        // The prompt has no line end, so it is flushed before Input waits.
        if (IOContext* io = context.GetIOContext())
            io->Flush();
        std::string line;
        if (!context.GetIOContext() || context.GetIOContext()->Input(line) != 0)
            break;
        line += "\nquit\n";
        parser.lexstringdo(line.c_str(), static_cast<long>(line.size()));
        int answer = parser.yyparse();
        parser.lexendstringdo();
        if (answer == 2)
            break;
    }
    context.SetInteractive(wasInteractive);
    return 0;
}
