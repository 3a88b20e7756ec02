#pragma once
// AMInst: the application instance of a program, built on its ini file ("qu.ini"). Portable.
//
// The instance is the ini file itself (it derives from quinifile), so a program's own
// instance class reads further entries with the ini operations on itself. What the framework
// reads, in Init (and in the same order when a program reads "Allgemein" itself and then
// calls the three init hooks):
//   [Allgemein] UnserPlatz      the workstation number; missing or negative gives -1 (none)
//   [Pfade] Daten, Index, Arbeit the three locations of the database files (FileManager kinds
//                                0, 1, 2); empty when missing; Index and Arbeit default to Daten
//   [Datenbank_intern] ServerIp, ServerPort, TMMode   the database server and the transaction
//                                manager mode (empty, 0 and 0 when missing)
// The base initnachallgemein reads the last two sections; initvorallgemein and initsections
// do nothing. Sections that a program declares are handed over with inputinhalt.
//
// The instance never writes a value it read into a log or a message; sections may hold
// passwords.
#include "inifile.h"
#include "inisectinfo.h"

#include <memory>
#include <string>
#include <vector>

class AMInst : public quinifile {
public:
    explicit AMInst(const char* iniName);
    ~AMInst() override;

    // Virtual operations, in this order.
    // Asks the user for a workstation number; the base asks nobody and answers the current
    // number (-1 for none).
    virtual long PlatzFenster();
    // Asks for the name of the person at work; the base sets *name to null and answers 0.
    virtual int BearbeiterFenster(short number, char** name);
    virtual void initvorallgemein();
    virtual void initnachallgemein();
    virtual void initsections();

    // Reads the ini file (see above) and runs the three hooks while it is open. With
    // askPlatz set and no workstation number, PlatzFenster is asked for one. Returns 0, or -1
    // when the file exists but cannot be read (the values then stay as they were).
    int Init(int askPlatz, int reserved);

    // Hands a section to the instance: read it now (read != 0; from the open file while Init
    // runs, else the file is opened for it), write its values into the file (write != 0), and
    // keep it (keep != 0: the instance owns it from then on; else the caller keeps it).
    // Returns 0, or -1 when the file could not be read or written.
    int inputinhalt(int write, int read, int keep, inisectinfo* section, void* reserved);
    // A kept section by name, or null.
    inisectinfo* GetSection(const char* name) const;

    long GetPlatz() const { return m_platz; }
    void SetPlatz(long number) { m_platz = number < 0 ? -1 : number; }
    // Writes [Allgemein] UnserPlatz into the file and keeps the number. 0 or -1.
    int WritePlatz(long number);

    // Location kind 0 data, 1 index, 2 work (as read; "" when not given).
    const char* GetPfad(int kind) const;
    const char* GetServerIp() const { return m_serverIp.c_str(); }
    long GetServerPort() const { return m_serverPort; }
    long GetTMMode() const { return m_tmMode; }

    // The instance registered for the process (ApplicationManager::SetAMInst), or null.
    static AMInst* GetCurrent();
    static void SetCurrent(AMInst* instance);

private:
    long m_platz = -1;
    std::string m_pfade[3];
    std::string m_serverIp;
    long m_serverPort = 0;
    long m_tmMode = 0;
    std::vector<std::unique_ptr<inisectinfo>> m_sections;
};
