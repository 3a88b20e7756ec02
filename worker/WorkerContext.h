#pragma once
// WorkerContext: the one object of a worker cycle. Portable (the program's windows, the
// service frame and the settings sheet are in the Windows files of TidoraWorker).
//
// A cycle runs, in this order: construction, InitFramework, ReadSettings, Start, the ticks
// (Tick, with the frame's pause between them), Shutdown; a reload makes a new context. The
// configuration run (/c) makes a context, runs InitFramework and ReadSettings, shows the
// settings sheet (WriteSettings when confirmed) and shuts down.
//
// InitFramework: the event source "TidoraWorker"; the file manager, the memory manager
//   (2000000, 4000000, 8000000) and the database with its error callback into the log; the
//   application instance WorkerAMInst on "qu.ini" (its data folders, the current folder when
//   it names none; its transaction mode, 2 = through the database server of
//   [Datenbank_intern]); the transaction manager (InitTM(1, 1)) and file set 30; the calendar
//   engine; and, when "qu.ini" has no workstation number (-1), the next one of the calendar
//   data (the counter row "NextPlatz", read and raised in one changing transaction, so two
//   workers starting at once never share a number), written into "qu.ini". When the
//   database cannot be started, the error is logged and kept as the start-up error code; the
//   frame then ends the cycle (a service reports itself stopped with that code as its
//   service-specific exit code).
// Start: the reminder login (when one is set); the mail operations and the reminder handler
//   of WorkerExtensions when a feature needs them (a feature without its extension logs one
//   warning); the web server when "TDWStartIServerPlatz" is on (its fields from the settings,
//   the extension's set-up, Start); the reminder time (WorkerTick::Start).
// Shutdown, in this order: the own-address list; the mail operations; the web server (its
//   destructor waits for every connection thread); the log file is closed; the reminder time
//   is stored when it changed; the day's reminder list; the reminder handler; the calendar
//   engine, the application instance, the database, the memory manager, the file manager.
//   The log writer itself lives until the context is destroyed, so that a late line (a
//   destructor, the database's error callback) still reaches the log (it opens the file again).
#include "AMInst.h"
#include "LogWriter.h"
#include "WorkerOperations.h"
#include "WorkerSettings.h"
#include "WorkerTick.h"

#include <functional>
#include <memory>
#include <string>

class FileManager;
class MemVerwalt;
class DataBase;
class FileSet;
class OmbraKalender;
class KalWebServer;

// The worker's application instance on "qu.ini"; it adds nothing to AMInst.
class WorkerAMInst : public AMInst {
public:
    explicit WorkerAMInst(const char* iniName) : AMInst(iniName) {}
    ~WorkerAMInst() override;
};

class WorkerContext : public WorkerTickEnvironment {
public:
    // The log writer comes first: it is destroyed after everything that may still log.
    LogWriter log{"TDWLog"};
    WorkerSettings settings;

    WorkerContext(int serviceFlag, int instance);
    ~WorkerContext() override;
    WorkerContext(const WorkerContext&) = delete;
    WorkerContext& operator=(const WorkerContext&) = delete;

    // 0, or the start-up error code (also kept in startupError).
    int InitFramework(const char* iniName = "qu.ini");
    // Reads the settings of this workstation, hands the log settings to the log writer and
    // makes the log and content folders.
    void ReadSettings();
    // Stores the settings; 0 or the first error.
    int WriteSettings();
    void Start();
    // One tick (WorkerTick): 1 to go on, 0 to end the worker.
    int Tick();
    void Shutdown();

    int GetServiceFlag() const { return m_serviceFlag; }
    int GetInstance() const { return m_instance; }
    long GetPlatz() const;
    OmbraKalender* GetKalender() const { return m_kalender.get(); }
    FileSet* GetCalendarData() const { return m_calendarData; }
    KalWebServer* GetWebServer() const { return m_webServer.get(); }
    WorkerTick* GetTick() const { return m_tick.get(); }
    WorkerMailOperations* GetMailOperations() const { return m_mail.get(); }
    WorkerReminderHandler* GetReminderHandler() const { return m_reminders.get(); }

    // Set by the settings pages when the user confirmed the sheet.
    int sheetConfirmed = 0;
    int startupError = 0;

    // Before Start: the clock of the tick (tests), the message pump (the program's).
    void SetClock(WorkerClock* clock) { m_clock = clock; }
    void SetMessagePump(std::function<void()> pump) { m_pump = std::move(pump); }

    // The settings key of the listen address of the web server: not among the keys of the
    // settings sheet (empty: every address of the computer). The demo sets 127.0.0.1.
    static constexpr const char* ListenAddressName = "IServerListenAddress";
    std::string listenAddress;

    // WorkerTickEnvironment.
    int PendingOutboxMails() override;
    std::vector<std::string> OwnAddresses(bool noPrivate) override;
    int LoadReminders(const XDatum& day, KalReminderList& list) override;
    std::string ReadReminderTime() override;
    void StoreReminderTime(const std::string& text) override;
    void PumpMessages() override;
    void Log(int level, const std::string& text) override;

    // The database's error callback: data is the context.
    static void SysVerwaltCallBack(const char* text, void* data);

private:
    void StartWebServer();

    int m_serviceFlag;
    int m_instance;
    std::unique_ptr<FileManager> m_files;
    std::unique_ptr<MemVerwalt> m_memory;
    std::unique_ptr<DataBase> m_database;
    std::unique_ptr<WorkerAMInst> m_application;
    std::unique_ptr<OmbraKalender> m_kalender;
    FileSet* m_calendarData = nullptr;
    std::unique_ptr<WorkerReminderHandler> m_reminders;
    std::unique_ptr<KalWebServer> m_webServer;
    std::unique_ptr<WorkerMailOperations> m_mail;
    SystemWorkerClock m_systemClock;
    WorkerClock* m_clock = &m_systemClock;
    std::unique_ptr<WorkerTick> m_tick;
    std::function<void()> m_pump;
    bool m_framework = false;
    bool m_shutDown = false;
};
