/*
 * Keeps the entries in the order they were added, where an entry's index is its position, and runs
 * a reaction by that index.
 */
#include "AppObjectToolbar.h"

AppObjectToolbar::~AppObjectToolbar() = default;

int AppObjectToolbar::AddEntry(const char* text, int keyCode, MReact* reaction)
{
    if (!text || !*text || !reaction)
        return -1;
    AppToolbarEntry entry;
    entry.text = text;
    entry.keyCode = keyCode;
    entry.reaction = reaction;
    m_entries.push_back(entry);
    return int(m_entries.size()) - 1;
}

const AppToolbarEntry* AppObjectToolbar::GetEntry(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    return &m_entries[size_t(index)];
}

int AppObjectToolbar::FindKey(int keyCode) const
{
    // Key code 0 stands for an entry without a key, so it never matches, even though several
    // entries may carry it.
    if (keyCode == 0)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].keyCode == keyCode)
            return int(i);
    return -1;
}

int AppObjectToolbar::Run(int index) const
{
    const AppToolbarEntry* entry = GetEntry(index);
    if (!entry || !entry->reaction)
        return -1;
    return entry->reaction->React();
}
