/*
 * Moves a group of settings between memory and one section of an inifile. The section owns its
 * entries and keeps them in the order added. Read and Write both select the section in the file
 * first, which stays the file's current section afterwards, then go through the entries by key.
 */
#include "inisectinfo.h"

#include "inifile.h"

#include <cstring>
#include <string>

quiniString::quiniString(const char* name, const char* defaultValue)
{
    if (name && *name)
        m_name.Set(name);
    if (defaultValue && *defaultValue) {
        m_default.Set(defaultValue);
        // The value starts as the default, so an entry is usable before any Read.
        m_value.Set(defaultValue);
    }
}

inisectinfo::inisectinfo(const char* section)
{
    if (section && *section)
        m_section.Set(section);
}

inisectinfo::~inisectinfo() = default;

// The entry must come from new and be added once, since a unique_ptr will delete it. Null is
// ignored.
void inisectinfo::Add(quiniString* entry)
{
    if (entry)
        m_entries.emplace_back(entry);
}

quiniString* inisectinfo::GetEntry(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    return m_entries[size_t(index)].get();
}

quiniString* inisectinfo::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& e : m_entries) {
        const char* n = e->GetName();
        size_t len = std::strlen(n);
        if (len != std::strlen(name))
            continue;
        bool same = true;
        for (size_t i = 0; i < len && same; ++i) {
            char a = n[i], b = name[i];
            if (a >= 'A' && a <= 'Z')
                a = char(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = char(b - 'A' + 'a');
            same = a == b;
        }
        if (same)
            return e.get();
    }
    return nullptr;
}

int inisectinfo::Read(inifile& file)
{
    file.gosection(m_section.GetS());
    for (auto& e : m_entries) {
        std::string value;
        if (file.getentry(e->GetName(), value) == 0) {
            // m_found tells an empty value in the file from a missing key.
            e->m_found = 1;
            e->SetValue(value.c_str());
        } else {
            e->m_found = 0;
            e->SetValue(e->GetDefault());
        }
    }
    return 0;
}

int inisectinfo::Write(inifile& file) const
{
    file.gosection(m_section.GetS());
    int result = 0;
    for (const auto& e : m_entries)
        if (file.writeentry(e->GetName(), e->GetS()) != 0)
            result = -1;
    return result;
}
