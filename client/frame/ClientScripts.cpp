/*
 * Runs script files and the interactive console with the settings in g_setup, which
 * InstallClientScriptHooks fills and both runners read at each call. The same call gives DataBase
 * two thin adapters, so a script started there takes the same path as a direct call. Before it has
 * run, no reporter is set and a failure shows only in the return code.
 */
#include "ClientScripts.h"

#include "ClientTexts.h"

#include "DBParser.h"
#include "DataBase.h"
#include "EvalContextFunc.h"
#include "IOContext.h"
#include "ScriptRunner.h"

namespace {

ClientScriptSetup g_setup;

// Keeps the error lines of a script file; output has no place to go in a windowed program.
class ErrorCollector : public IOContext {
public:
    // Lines are joined with a newline between them and none at the end; a null text adds nothing.
    void OutputError(const char* text) override
    {
        if (!text)
            return;
        if (!m_errors.empty())
            m_errors += '\n';
        m_errors += text;
    }
    const std::string& Errors() const { return m_errors; }

private:
    std::string m_errors;
};

void Report(int textId, const std::string& first = std::string(), const std::string& second = std::string())
{
    if (g_setup.report)
        g_setup.report(textId, first, second);
}

int ExecFileHook(const char* file, void*, void*, void*, void*, void*)
{
    return RunClientScriptFile(file);
}
int ExecInteractiveHook()
{
    return RunClientScriptConsole();
}

}   // namespace

void InstallClientScriptHooks(const ClientScriptSetup& setup)
{
    g_setup.commandLine = setup.commandLine;
    g_setup.report = setup.report;
    g_setup.makeConsole = setup.makeConsole;
    g_setup.runCommandWindow = setup.runCommandWindow;
    DataBase::SetScriptHooks(&ExecFileHook, &ExecInteractiveHook);
}

int RunClientScriptFile(const char* file)
{
    if (!file || !*file) {
        Report(IDS_SCRIPT_NO_FILE);
        return -1;
    }
    EvalContextFunc context(g_setup.commandLine.c_str(), 10000, ScriptRights::Full);
    ErrorCollector io;
    context.SetIOContext(&io);
    context.SetInteractive(0);
    int rc = ExecScriptFile(file, context);
    // The collector is declared after the context and so is destroyed first; detaching it keeps
    // the context from holding a dead pointer.
    context.SetIOContext(nullptr);
    if (rc != 0) {
        std::string text = io.Errors();
        // A script can fail without writing an error line; the context's last error then gives the
        // reason.
        if (text.empty())
            text = context.GetLastError().Text();
        Report(IDS_SCRIPT_FAILED, file, text);
    }
    return rc;
}

int RunClientScriptConsole()
{
    // The command window takes precedence: when it is installed, makeConsole is not called, even
    // if the window fails.
    if (g_setup.runCommandWindow) {
        std::string error;
        int rc = g_setup.runCommandWindow(g_setup.commandLine, error);
        if (rc != 0)
            Report(IDS_COMMAND_WINDOW_FAILED, error);
        return rc;
    }
    std::unique_ptr<IOContext> io = g_setup.makeConsole ? g_setup.makeConsole() : nullptr;
    if (!io) {
        Report(IDS_CONSOLE_NOT_AVAILABLE);
        return -1;
    }
    EvalContextFunc context(g_setup.commandLine.c_str(), 10000, ScriptRights::Full);
    context.SetIOContext(io.get());
    DBParser parser(&context);
    int rc = RunScriptConsole(context, parser);
    context.SetIOContext(nullptr);
    return rc;
}
