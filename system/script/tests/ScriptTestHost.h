#pragma once
// Test helpers: an IOContext that keeps what the engine wrote, and a host that runs texts
// and procedures the way the program's callers do (scanner, parser, lexendstringdo).
#include "DBParser.h"
#include "EvalContextFunc.h"

#include <memory>
#include <string>
#include <vector>

class RecordingIO : public IOContext {
public:
    void Output(const char* text) override { output += text; }
    void OutputError(const char* text) override { errors.push_back(text); }
    int Input(std::string& line) override
    {
        if (inputs.empty())
            return -1;
        line = inputs.front();
        inputs.erase(inputs.begin());
        return 0;
    }
    std::string output;
    std::vector<std::string> errors;
    std::vector<std::string> inputs;
};

struct ScriptHost {
    explicit ScriptHost(ScriptRights rights = ScriptRights::Full)
        : context("test.exe /x", 10000, rights), parser(&context)
    {
        context.SetIOContext(&io);
    }
    // Runs one text as the program's RunScript does; returns yyparse's answer.
    int Run(const std::string& text)
    {
        parser.lexstringdo(text.c_str(), static_cast<long>(text.size()));
        int r = parser.yyparse();
        parser.lexendstringdo();
        return r;
    }
    // Defines the procedure from its text on first use, then calls it.
    int Call(const std::string& name, const std::string& text)
    {
        if (!context.HasProcedure(name.c_str()))
            Run(text);
        ScriptError error;
        return context.CallProcedure(name.c_str(), nullptr, &error);
    }
    long Long(const char* name)
    {
        int32_t v = -99999;
        return context.GetLongVariable(name, v) == 0 ? v : -99999;
    }
    std::string Text(const char* name)
    {
        std::string t;
        return context.GetTextVariable(name, t) == 0 ? t : std::string("<missing>");
    }
    RecordingIO io;
    EvalContextFunc context;
    DBParser parser;
};

// An error record for calls whose error the test does not look at.
inline ScriptError& ScratchError()
{
    static ScriptError error;
    return error;
}
