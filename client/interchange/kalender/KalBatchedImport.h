#pragma once
// KalBatchedImport: the client's import of a calendar file (the import command and a file
// handed over by another instance) into the calendar engine, in batches of transactions.
//
// The reader alone would store every object in a transaction of its own: one forced log write
// per object. Here the objects are stored in changing transactions of the engine
// (OmbraKalender::LockTables 0 / UnLockTables), each holding the objects of up to batchObjects
// components or of batchTime (500 ms), whichever ends first; the next batch begins with the next
// component, so an object's identity lookups, its save and the mails it queues are always in
// one transaction.
//
// What stays after an error:
//   - An error that ends the file import (a line that cannot be read, a component in error,
//     the end of the file before END:VCALENDAR, a limit) ends the batch that is open with a
//     commit: every object stored before the component in error stays stored, exactly as when
//     each object had its own transaction (the objects of earlier batches and those of the
//     open batch before the component in error).
//   - A program that dies in the middle of an import leaves exactly the batches that were
//     committed; the open batch leaves nothing.
//   - A save or a delete that fails inside a batch may have written part of its object into
//     the batch's transaction, and the store has no partial undo. The batch is therefore
//     dropped and its earlier objects are stored again, in a new transaction, by repeating the
//     engine's storing calls of the batch in their order (from copies of the objects as they
//     were handed to the engine); the failed object gets its warning as before and the import
//     goes on. The repetition must give every new object the id it had (the engine's id
//     counter was rolled back with the batch and hands the same ids out again); should the
//     repetition fail or give another id, nothing of the batch is kept and the import ends
//     with KalTextBatchNotStored.
//   - A batch whose commit fails leaves nothing (the store's commit is whole or nothing): the
//     import ends with KalTextBatchNotStored; the batches before it stay.
// The import opens no batch when the calling thread is already inside a sub-transaction: the
// objects then join the caller's transaction as before, and the caller's end decides.
//
// Warnings, the result text and the stored objects are the reader's (KalImportVCal); the
// engine calls go to `inner` (usually KalImportEngineKalender over the same engine), so an
// adapter's own behaviour is kept. One thread, as the engine.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "KalImportVCal.h"

class OmbraKalender;

// The error of an import whose batch could not be stored.
extern const char* const KalTextBatchNotStored;

class KalBatchedImport : public KalImportVCal {
public:
    // inner: the engine seam over engine (not owned; both outlive the reader). importKal as
    // for KalImportVCal.
    KalBatchedImport(KalImportEngine& inner, OmbraKalender& engine, int32_t importKal);
    ~KalBatchedImport() override;

    // The size of a batch: components, and the time from its first component. Other programs'
    // changes wait for the writer lock while a batch is open, so no batch holds it much longer
    // than batchTime; the count bounds what one batch holds in memory (about 1.2 KB of changed
    // pages an object, plus the index pages it touches). A commit costs tens of milliseconds
    // whatever its size (the store forces every file that got new pages), so batches are not
    // made smaller than this: batches of 1,000 objects made an import of 100,000 events about
    // a fifth as fast as one transaction, batches of 200 ms about 0.6 times as fast.
    size_t batchObjects = 20000;
    std::chrono::milliseconds batchTime{500};

    // Figures of the last import: the batches committed, and the batches dropped and stored
    // again after a failed save or delete.
    size_t batchesCommitted = 0;
    size_t batchesRepeated = 0;

protected:
    String RunImport() override;
    String ImportObject(ComponentProperties& properties) override;

private:
    class Batches;
    std::unique_ptr<Batches> m_batches;
};
