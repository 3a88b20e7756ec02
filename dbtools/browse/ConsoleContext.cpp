/*
 * Adds the console's own functions to the script engine and keeps the table they work on. Each
 * function checks its arguments, then calls an entry of the Library or UseTable, and wraps the
 * outcome as a script value. A null result means that an argument had the wrong type and the error
 * is set in the context.
 */
#include "ConsoleContext.h"

#include "Ausdruck.h"
#include "DataBase.h"
#include "FileManager.h"

namespace {

using Args = std::vector<std::unique_ptr<Ausdruck>>;
using Result = std::unique_ptr<Ausdruck>;

// The cast is unchecked; it holds because kFunctions is registered only by ConsoleContext's
// constructor.
ConsoleContext& Console(EvalContext& context)
{
    return static_cast<ConsoleContext&>(context);
}

// Reads args[i] without testing the count, so i must be within args. A Double loses its fraction
// toward zero: 2.9 gives 2, -2.9 gives -2. The error text counts arguments from 1, so i = 0 is
// reported as argument 1.
bool LongArg(EvalContext& context, const Args& args, size_t i, const char* function, long& out)
{
    const Ausdruck& value = *args[i];
    if (value.GetKind() == AusdruckKind::Long) {
        out = static_cast<const AusdruckLong&>(value).GetValue();
        return true;
    }
    if (value.GetKind() == AusdruckKind::Double) {
        out = long(static_cast<const AusdruckDouble&>(value).GetValue());
        return true;
    }
    context.SetError(SE_TYPE, std::string(function) + ": argument " + std::to_string(i + 1) + " must be a number");
    return false;
}

Result Flag(bool on)
{
    return std::make_unique<AusdruckLong>(on ? 1 : 0);
}

Result ShowTableInfoFunction(EvalContext& context, Args& args)
{
    long fileset = 0, table = 0;
    // The second argument is looked at only when the first is good, so the error names the first
    // wrong one.
    if (!LongArg(context, args, 0, "showtableinfo", fileset) || !LongArg(context, args, 1, "showtableinfo", table))
        return nullptr;
    if (Console(context).GetLibrary().showTableInfo)
        Console(context).GetLibrary().showTableInfo(fileset, table, &context);
    return std::make_unique<AusdruckEmpty>();
}

Result UseTableFunction(EvalContext& context, Args& args)
{
    long fileset = 0, table = 0;
    if (!LongArg(context, args, 0, "usetable", fileset) || !LongArg(context, args, 1, "usetable", table))
        return nullptr;
    return Flag(Console(context).UseTable(fileset, table));
}

Result ListFunction(EvalContext& context, Args& args)
{
    long first = 0, end = 0;
    if (!LongArg(context, args, 0, "list", first) || !LongArg(context, args, 1, "list", end))
        return nullptr;
    if (Console(context).GetLibrary().list)
        Console(context).GetLibrary().list(first, end, &context);
    return std::make_unique<AusdruckEmpty>();
}

Result BrowseFunction(EvalContext& context, Args& args)
{
    long fileset = 0, table = 0;
    if (!LongArg(context, args, 0, "browse", fileset) || !LongArg(context, args, 1, "browse", table))
        return nullptr;
    auto browse = Console(context).GetLibrary().browse;
    return Flag(browse && browse(fileset, table));
}

Result BrowseDbfFunction(EvalContext& context, Args& args)
{
    // Takes the text of a value of whatever kind, without a type check; the local string keeps the
    // characters alive during the call.
    std::string path = args[0]->GetValueText();
    auto browse = Console(context).GetLibrary().browseDbf;
    return Flag(browse && browse(path.c_str()));
}

const BuiltinFunction kFunctions[] = {
    {"showtableinfo", 2, 2, true, &ShowTableInfoFunction, "(fileset, table)"},
    {"usetable", 2, 2, true, &UseTableFunction, "(fileset, table)"},
    {"list", 2, 2, true, &ListFunction, "(first, end)"},
    {"browse", 2, 2, true, &BrowseFunction, "(fileset, table)"},
    {"browsedbf", 1, 1, true, &BrowseDbfFunction, "(path)"},
};

}   // namespace

ConsoleContext::ConsoleContext(const char* commandLine, const Library& library)
    : EvalContextFunc(commandLine, 10000, ScriptRights::Full), m_library(library)
{
    RegisterBuiltins(kFunctions, sizeof kFunctions / sizeof kFunctions[0]);
}

ConsoleContext::~ConsoleContext()
{
    // m_table is destroyed before the base class, which must not be left with a pointer to it.
    SetCurrentTable(nullptr);
}

bool ConsoleContext::UseTable(long fileset, long table)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    FileManager::ClearError();
    // Built aside first, so a failure leaves the former current table in use.
    auto current = std::make_unique<StoreScriptTable>(fs, table);
    if (!fs || !current->IsValid())
        return false;
    // This destroys the former table, so SetCurrentTable must follow at once to replace the base's
    // pointer to it.
    m_table = std::move(current);
    SetCurrentTable(m_table.get());
    return true;
}
