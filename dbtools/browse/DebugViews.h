#pragma once
// DebugViews: the texts and actions of the script command window's debugger dialogs, without
// their windows. All of them work on the debug context and parser that the framework handed
// to the window (SetDebugEc).
//
// Lines are cut to LineRoom characters (the dialogs' line buffers); names to NameRoom.
#include "Ausdruck.h"
#include "AusdruckList.h"
#include "DBParser.h"
#include "EvalContext.h"

#include <memory>
#include <string>
#include <vector>

namespace debugviews {

constexpr size_t LineRoom = 999;
constexpr size_t NameRoom = 900;
constexpr size_t ValueRoom = 40;   // of a value in the variables view of Symbols

enum SymbolView { Strings = 0, Variables = 1, Functions = 2 };

// Strings: "text\t(usecount)" for every used slot. Variables: "name\t(value)" for every
// symbol of every scope, the value's text cut to 40 characters, "()" without a value.
// Functions: "name\t" and "(internal)" for built-ins, for every symbol with a body.
std::vector<std::string> SymbolLines(EvalContext& context, int view);

// The lines of one variable: "Content:\t<value>" or "-n.d.-", "Procedure:\t" with "intern",
// "defined" or "-n.d.-", then "[key]\tvalue" per element; "---Not defined---" when the first
// scope has no such symbol.
std::vector<std::string> VariableLines(EvalContext& context, const std::string& name);

// Compiles a typed expression with the parser's keep switch ("eval <text>\nquit\n"); null on
// a syntax error. The caller owns the copy. The keep switch is set back as it was.
std::unique_ptr<Ausdruck> CompileTypedExpression(DBParser& parser, const std::string& text);

// Sets the value of variable name (selectedLine 0, 1 or none: the variable itself; k >= 2:
// its element k - 2) to the value of the typed expression, evaluated in the context with
// tracing forbidden. Empty when done, else the text for the user ("Invalid expression!" or
// the engine's error text); nothing changes then.
std::string SetVariable(EvalContext& context, DBParser& parser, const std::string& name, int selectedLine,
                        const std::string& typed);

// "<expression>=<value>", or "<expression>=???" when the evaluation fails.
std::string WatchLine(const Ausdruck& expression, EvalContext& context);

// Whether a global breakpoint expression holds: the first that evaluates without error to a
// true value ends the walk. An empty list, or one whose expressions all fail, never holds.
bool GlobalBreakpointHolds(AusdruckList& list, EvalContext* context);

// A line cut to room characters.
std::string Bounded(std::string text, size_t room = LineRoom);

}   // namespace debugviews
