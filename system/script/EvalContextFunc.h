#pragma once
// EvalContextFunc: a script context with the built-in functions (README.md lists them).
//
// Made with the program's command line (scripts read it with cmdline()) and a size: the
// number of string-table slots reserved at the start (the table grows on demand up to 65534
// slots, so the size is a hint, not a limit). The rights decide what the built-ins may do;
// see EvalContext.h. In the Windows build the context starts with the COM automation
// provider; natively with none (createinstance then fails) until SetAutomation.
#include "EvalContext.h"

class EvalContextFunc : public EvalContext {
public:
    EvalContextFunc(const char* commandLine, int size, ScriptRights rights = ScriptRights::Restricted);
    ~EvalContextFunc() override;

    // The table of built-in functions (for documentation and tests).
    static const BuiltinFunction* GetBuiltinTable(size_t& count);
};
