#pragma once
// AppObjectToolbar: entries that a program offers in the framework's main window: a text, a
// key code and a reaction. The main window shows each entry as a toolbar button and as an item
// of its "File" menu, and Control together with the entry's key runs it. The object does not
// own the reactions (a program builds them once and keeps them). Portable.
//
// A program derives its own toolbar object and adds its entries in its constructor; the
// application manager takes ownership of the object (ApplicationManager::operator<<).
#include "MReact.h"

#include <string>
#include <vector>

struct AppToolbarEntry {
    std::string text;
    int keyCode = 0;
    MReact* reaction = nullptr;
};

class AppObjectToolbar {
public:
    AppObjectToolbar() = default;
    virtual ~AppObjectToolbar();
    AppObjectToolbar(const AppObjectToolbar&) = delete;
    AppObjectToolbar& operator=(const AppObjectToolbar&) = delete;

    // Adds an entry; the index, or -1 for a missing text or reaction.
    int AddEntry(const char* text, int keyCode, MReact* reaction);
    int GetCount() const { return int(m_entries.size()); }
    const AppToolbarEntry* GetEntry(int index) const;
    // The index of the entry with that key code, or -1.
    int FindKey(int keyCode) const;
    // Runs the entry's reaction; -1 for an unknown index.
    int Run(int index) const;

private:
    std::vector<AppToolbarEntry> m_entries;
};
