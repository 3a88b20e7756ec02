/*
 * Reads a program's settings from its ini file, keeps them for the getters and registers one
 * instance for the process. Init opens the file, takes the workstation number, runs the three
 * hooks on the open file and closes it before it may ask the user. Sections pass through
 * inputinhalt, which works both inside and outside Init by asking whether the file is open.
 */
#include "AMInst.h"

#include <atomic>

namespace {
std::atomic<AMInst*> g_current{nullptr};

// Ignores case for A to Z only, independent of the locale; other bytes must be equal. The loop
// ends with the shorter name, so "Pfade" and "pfad" differ in the last comparison ('e' against
// zero).
bool SameName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return *a == *b;
}

// Reads from the section that the last gosection chose.
std::string ReadEntry(const inifile& file, const char* key)
{
    std::string value;
    if (file.getentry(key, value) != 0)
        value.clear();
    return value;
}
}   // namespace

AMInst::AMInst(const char* iniName) : quinifile(iniName && *iniName ? iniName : "qu.ini") {}

AMInst::~AMInst()
{
    AMInst* self = this;
    // Clears the registration only if it still points to this object; another instance registered
    // since then stays. The exchange may overwrite its first argument, hence the local copy.
    g_current.compare_exchange_strong(self, nullptr);
}

long AMInst::PlatzFenster()
{
    return m_platz;
}

int AMInst::BearbeiterFenster(short, char** name)
{
    if (name)
        *name = nullptr;
    return 0;
}

void AMInst::initvorallgemein() {}

void AMInst::initnachallgemein()
{
    // Called while the file is open for reading.
    if (gosection("Pfade") == 0) {
        m_pfade[0] = ReadEntry(*this, "Daten");
        m_pfade[1] = ReadEntry(*this, "Index");
        m_pfade[2] = ReadEntry(*this, "Arbeit");
    } else {
        for (auto& p : m_pfade)
            p.clear();
    }
    // Done after both branches: with only Daten given, all three locations are the same; without
    // Daten, a missing one stays empty.
    if (m_pfade[1].empty())
        m_pfade[1] = m_pfade[0];
    if (m_pfade[2].empty())
        m_pfade[2] = m_pfade[0];
    // Set back first, so that a second Init doesn't keep values whose entries are gone.
    m_serverIp.clear();
    m_serverPort = 0;
    m_tmMode = 0;
    if (gosection("Datenbank_intern") == 0) {
        m_serverIp = ReadEntry(*this, "ServerIp");
        long v = 0;
        if (getentrylong("ServerPort", v) == 0)
            m_serverPort = v;
        v = 0;
        if (getentrylong("TMMode", v) == 0)
            m_tmMode = v;
    }
}

void AMInst::initsections() {}

int AMInst::Init(int askPlatz, int)
{
    // Opened before any member changes, so a failure leaves the old values in place.
    if (accessfile(1) != 0)
        return -1;
    setstrategy(0, 0, 0, 0, 0);
    long number = -1;
    if (gosection("Allgemein") != 0 || getentrylong("UnserPlatz", number) < 0)
        number = -1;
    m_platz = number < 0 ? -1 : number;
    initvorallgemein();
    initnachallgemein();
    initsections();
    freefile();
    // Asked only after freefile: an override of PlatzFenster can then call WritePlatz, which
    // refuses while the file is open.
    if (askPlatz && m_platz < 0) {
        long chosen = PlatzFenster();
        m_platz = chosen < 0 ? -1 : chosen;
    }
    return 0;
}

// Reads before it writes, and keeps last. With keep set, a section that isn't null belongs to the
// instance even when the result is -1, so the caller must not delete it then.
int AMInst::inputinhalt(int write, int read, int keep, inisectinfo* section, void*)
{
    if (!section)
        return -1;
    int result = 0;
    if (read) {
        if (isaccessed()) {
            section->Read(*this);
        } else if (accessfile(1) == 0) {
            section->Read(*this);
            freefile();
        } else {
            result = -1;
        }
    }
    if (write) {
        if (isaccessed()) {
            // The file is open for reading (Init): write through a second handle.
            quinifile out(GetName().c_str());
            if (out.accessfile(0) != 0 || section->Write(out) != 0 || out.freefile() != 0)
                result = -1;
        } else if (accessfile(0) == 0) {
            if (section->Write(*this) != 0)
                result = -1;
            // Closes the file even after a failed write, and a failed close counts as a failed
            // write.
            if (freefile() != 0)
                result = -1;
        } else {
            result = -1;
        }
    }
    if (keep) {
        // A section handed over twice is stored once; two owners would delete it twice.
        for (auto& kept : m_sections)
            if (kept.get() == section)
                return result;
        m_sections.emplace_back(section);
    }
    return result;
}

inisectinfo* AMInst::GetSection(const char* name) const
{
    if (!name)
        return nullptr;
    // With two sections of the same name, the one kept first is found. The instance still owns the
    // result.
    for (const auto& s : m_sections)
        if (SameName(s->GetName(), name))
            return s.get();
    return nullptr;
}

int AMInst::WritePlatz(long number)
{
    if (number < 0)
        return -1;
    if (isaccessed())
        return -1;
    if (accessfile(0) != 0)
        return -1;
    setstrategy(0, 0, 0, 0, 0);
    gosection("Allgemein");
    int rc = writeentry("UnserPlatz", number);
    if (freefile() != 0)
        rc = -1;
    // The number in memory changes only when both the write and the close succeeded, so it doesn't
    // run ahead of the file.
    if (rc == 0)
        m_platz = number;
    return rc == 0 ? 0 : -1;
}

const char* AMInst::GetPfad(int kind) const
{
    if (kind < 0 || kind > 2)
        return "";
    // Points into the stored string, so it holds only until the locations are read again.
    return m_pfade[kind].c_str();
}

AMInst* AMInst::GetCurrent()
{
    return g_current.load();
}

void AMInst::SetCurrent(AMInst* instance)
{
    // Takes no ownership; the instance registered before is not deleted.
    g_current.store(instance);
}
