#pragma once
// ConsoleContext: the script context of the interactive console in the command window: the
// engine's built-in functions (full rights: the local user types the lines) and the
// inspection library's own:
//   showtableinfo(fileset, table)  writes the table's layout (ShowTableInfo)
//   usetable(fileset, table)       makes the table the current table (#n, list); 1, or 0
//                                  when the file set does not describe it
//   list(first, end)               writes the records first .. end - 1 of the current table
//   browse(fileset, table)         opens a table browse window; 1 when it opened
//   browsedbf(path)                opens a dBASE browse window; 1 when it opened
// The library's entries (Library) are the loaded library's exports in the program, or the
// portable listings in tests; a window entry that is null answers 0.
#include "EvalContextFunc.h"
#include "StoreScriptTable.h"

#include <memory>

class ConsoleContext : public EvalContextFunc {
public:
    struct Library {
        void (*showTableInfo)(long fileset, long table, EvalContext* context) = nullptr;
        void (*list)(long first, long end, EvalContext* context) = nullptr;
        bool (*browse)(long fileset, long table) = nullptr;
        bool (*browseDbf)(const char* path) = nullptr;
    };

    ConsoleContext(const char* commandLine, const Library& library);
    ~ConsoleContext() override;

    const Library& GetLibrary() const { return m_library; }
    // Makes a table of the file set the current table; false when it is not described.
    bool UseTable(long fileset, long table);

private:
    Library m_library;
    std::unique_ptr<StoreScriptTable> m_table;
};
