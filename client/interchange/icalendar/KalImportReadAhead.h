#pragma once
// ComponentQueue: the hand-over between the two threads of a read-ahead import.
//
// A large input is read on a thread of its own while the caller's thread imports what was read
// (KalImportVCal::RunWithReadAhead): the reading thread walks the file as the one-thread import
// does, but instead of importing a component it queues it with the warning lines its reading
// gave since the component before, the version line in force, and the summaries of the
// components around it (a component inside another one: an error of its import is put in their
// summaries, innermost first, as the one-thread import does on its way back). The importing
// thread adds those warnings, sets the version and imports the component, in the order of the
// file, so that the warnings, the result and what is stored do not depend on the thread that read.
//
// Components go over in batches (one lock per batch, not per component), and the queue holds a
// bounded number of batches: a reader far ahead of the store waits, so that the components in
// memory stay bounded however large the file is. The importing thread that stops early (an error
// of a component's import) tells the reader to stop; the reader then ends its walk at the next
// component, and what it has read beyond is dropped with its warnings.
//
// The importing thread gives every batch it has imported back, and the reader frees it: the
// memory of a component goes back to the allocator of the thread that took it, where the
// reading of the next components takes it again. (Freed on the importing thread, every block
// went back to the reader's heap under that heap's lock, against the reader's own allocations:
// the import ran no faster on two threads than on one.)
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ComponentProperties.h"
#include "String.h"

// One component read ahead, or the end of the reading.
struct QueuedComponent {
    std::unique_ptr<ComponentProperties> properties;   // null: the end of the reading
    std::vector<String> warnings;                      // warning lines of the reading before it
    std::vector<String> enclosing;                     // summaries of the components around it, innermost first
    int32_t version = 1;                               // the version as read up to here
    String error;                                      // the end: the error that ended the reading, or ""
};

class ComponentQueue {
public:
    // Components a batch, and batches the queue holds before the reader waits.
    static constexpr size_t BatchSize = 8;
    static constexpr size_t MaxBatches = 32;

    // Reader: queues the component (in a batch that goes over when full); false when the
    // importing side has stopped, and the reading ends.
    bool Put(QueuedComponent&& item);
    // Reader: queues the end and hands over what is not yet handed over.
    void Finish(QueuedComponent&& end);
    // Reader: the reading failed without an end of its own (it could not queue it).
    void Fail();

    // Importer: the next batch (waits for it); false when the reader failed and nothing is left.
    bool Take(std::vector<QueuedComponent>& batch);
    // Importer: hands an imported batch back, for the reader to free.
    void GiveBack(std::vector<QueuedComponent>&& batch);
    // Importer: no more components are wanted; a waiting reader goes on and ends.
    void Stop();

private:
    // Hands the open batch over (waits while the queue is full); false when stopped.
    bool Send(bool last);

    std::vector<QueuedComponent> m_open;   // the reader's batch being filled
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::vector<QueuedComponent>> m_batches;
    std::vector<std::vector<QueuedComponent>> m_spent;   // imported, to be freed by the reader
    bool m_stopped = false;
    // The reader has queued its end (or failed); set under the lock, also read without it by
    // the importer's spinning.
    std::atomic<bool> m_finished{false};
    // The number of batches in m_batches, for the spinning before a side sleeps (the deque
    // itself is read under the lock only).
    std::atomic<size_t> m_queued{0};
    // A side waits for the other: only then is it woken (one wake-up a wait, not one a batch).
    bool m_readerWaits = false;
    bool m_importerWaits = false;
};
