#pragma once
// inisectinfo, quiniString: a section of an ini file described in code, read and written in
// one go (the application instance hands such sections to the framework).
//
// A quiniString is one entry: its key, its default and the value read. An inisectinfo is a
// section name with its entries in the order they were added; it owns them.
#include "String.h"

#include <memory>
#include <vector>

class inifile;

class quiniString {
public:
    quiniString(const char* name, const char* defaultValue);

    const char* GetName() const { return m_name.GetS(); }
    const char* GetDefault() const { return m_default.GetS(); }
    const String& GetValue() const { return m_value; }
    const char* GetS() const { return m_value.GetS(); }
    void SetValue(const char* value)
    {
        m_value.Set(value ? value : "");
        if (!value || !*value)
            m_value.Clear();
    }
    // Whether the last read found the key in the file.
    int WasFound() const { return m_found; }

private:
    friend class inisectinfo;
    String m_name;
    String m_default;
    String m_value;
    int m_found = 0;
};

class inisectinfo {
public:
    explicit inisectinfo(const char* section);
    ~inisectinfo();
    inisectinfo(const inisectinfo&) = delete;
    inisectinfo& operator=(const inisectinfo&) = delete;

    // Adds an entry; the section takes ownership.
    void Add(quiniString* entry);
    inisectinfo& operator<<(quiniString* entry)
    {
        Add(entry);
        return *this;
    }

    const char* GetName() const { return m_section.GetS(); }
    int GetCount() const { return int(m_entries.size()); }
    quiniString* GetEntry(int index) const;
    quiniString* Find(const char* name) const;

    // Reads every entry from the file (already accessed): the key's value, or the default
    // when the section or the key is missing. Returns 0.
    int Read(inifile& file);
    // Writes every entry's value into the file (accessed for writing). 0 or -1.
    int Write(inifile& file) const;

private:
    String m_section;
    std::vector<std::unique_ptr<quiniString>> m_entries;
};
