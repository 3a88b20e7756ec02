#pragma once
// The debugger dialogs of the script command window (Win32): Symbols, Variabledisplay,
// Expressions, Procedure, Trace, Expressionbreakpoint and Global Expression Breakpoints.
// Each dialog's static procedure takes the DBWorkFenster from WM_INITDIALOG's parameter,
// keeps it in the "DBWORKDIALOG" window's extra word and hands every message to the
// member handler; the dialogs read the engine through the window's debug context and parser.
// Their texts and actions are DebugViews'.
#include <windows.h>

class DBWorkFenster;

class DebugDialogs {
public:
    static INT_PTR CALLBACK SymbolsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK VariableProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK WatchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK ProcedureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK TraceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK ExprBreakProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK GlobalBreakProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // Frees the Trace dialog's listing and empties its list; the current command is cleared
    // (a block was left).
    static void ForgetTraceListing(DBWorkFenster& window);

private:
    static INT_PTR Symbols(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR Variable(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR Watch(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR Procedure(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR Trace(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR ExprBreak(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR GlobalBreak(DBWorkFenster& w, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    static void RefillSymbols(DBWorkFenster& w, HWND dialog);
    static void RefillVariable(DBWorkFenster& w, HWND dialog);
    static void RefillWatches(DBWorkFenster& w, HWND dialog);
    static void ListProcedure(DBWorkFenster& w, HWND dialog);
    static void ShowBlock(DBWorkFenster& w, HWND dialog, class Command* block);
    static void SetTraceControls(HWND dialog, bool enabled);
};
