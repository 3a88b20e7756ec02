#pragma once
// The client's start-up steps that reach the database (portable).
//
// OpenClientDatabase: the data folder from the instance's [Pfade] Daten/Index/Arbeit (the
// current folder, which is the program's folder, when "qu.ini" names none), the transaction
// manager's mode from [Datenbank_intern] TMMode (0 multi, 1 single, 2 network with ServerIp
// and ServerPort), DataBase::InitTM(1, 0), and the three location texts into the description
// of file set 30. 0, or an error code (the error slot says why).
//
// FixWorkstationNumber: when the instance has no workstation number (-1), takes the next one
// from the calendar data (ClientEngineLink) and writes it into "qu.ini" ([Allgemein]
// UnserPlatz); the instance keeps it. 0, or -1 when no number could be had (the client then
// runs without one, as -1).
class KalAMInst;
class FileSet;

int OpenClientDatabase(KalAMInst& instance);
int FixWorkstationNumber(KalAMInst& instance, FileSet* calendarData);
