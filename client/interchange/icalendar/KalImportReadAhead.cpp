// The read-ahead import: ComponentQueue and the two sides of KalImportVCal::RunWithReadAhead
// (see KalImportReadAhead.h).
#include "KalImportReadAhead.h"

#include <exception>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#define TIDORA_SPIN_PAUSE() _mm_pause()
#else
#define TIDORA_SPIN_PAUSE() ((void)0)
#endif

#include "KalImportTexts.h"
#include "KalImportVCal.h"

namespace {

// The reading's result once the importing side has stopped; nobody reads it.
const char* const kReadingStopped = "stopped";

// A side that finds nothing to do looks again this many times (a few dozen microseconds) before
// it sleeps: the other side is usually that close, and putting a thread to sleep and waking it
// costs more than that (on a virtual machine, many times more).
constexpr int kSpins = 4000;

// Spins until ready() holds or the spins are used up.
template <class Ready>
void SpinFor(const Ready& ready)
{
    for (int i = 0; i < kSpins && !ready(); ++i)
        TIDORA_SPIN_PAUSE();
}

}   // namespace

// --- ComponentQueue --------------------------------------------------------------------------

bool ComponentQueue::Put(QueuedComponent&& item)
{
    if (m_open.empty())
        m_open.reserve(BatchSize);
    m_open.push_back(std::move(item));
    return m_open.size() < BatchSize || Send(false);
}

void ComponentQueue::Finish(QueuedComponent&& end)
{
    m_open.push_back(std::move(end));
    Send(true);
}

void ComponentQueue::Fail()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_finished = true;
    m_changed.notify_all();
}

bool ComponentQueue::Send(bool last)
{
    std::vector<std::vector<QueuedComponent>> spent;   // freed here, after the lock
    if (!last)
        SpinFor([this] { return m_queued.load(std::memory_order_relaxed) < MaxBatches; });
    std::unique_lock<std::mutex> lock(m_lock);
    if (!last && !m_stopped && m_batches.size() >= MaxBatches) {
        m_readerWaits = true;
        m_changed.wait(lock, [this] { return m_stopped || m_batches.size() < MaxBatches; });
        m_readerWaits = false;
    }
    spent.swap(m_spent);
    if (last)
        m_finished = true;
    if (m_stopped) {
        lock.unlock();
        m_open.clear();
        return false;
    }
    m_batches.push_back(std::move(m_open));
    m_queued.store(m_batches.size(), std::memory_order_relaxed);
    m_open.clear();
    if (m_importerWaits || last)
        m_changed.notify_all();
    return true;
}

bool ComponentQueue::Take(std::vector<QueuedComponent>& batch)
{
    SpinFor(
        [this] { return m_queued.load(std::memory_order_relaxed) > 0 || m_finished.load(std::memory_order_relaxed); });
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_batches.empty() && !m_finished) {
        m_importerWaits = true;
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_finished; });
        m_importerWaits = false;
    }
    if (m_batches.empty())
        return false;
    batch = std::move(m_batches.front());
    m_batches.pop_front();
    m_queued.store(m_batches.size(), std::memory_order_relaxed);
    if (m_readerWaits)
        m_changed.notify_all();
    return true;
}

void ComponentQueue::GiveBack(std::vector<QueuedComponent>&& batch)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_finished && m_spent.size() < 2 * MaxBatches)
        m_spent.push_back(std::move(batch));
}

void ComponentQueue::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopped = true;
    m_batches.clear();
    m_queued.store(0, std::memory_order_relaxed);
    m_changed.notify_all();
}

// --- The two sides ---------------------------------------------------------------------------

String KalImportVCal::QueueComponent(ComponentProperties& properties)
{
    QueuedComponent item;
    item.warnings.swap(m_readWarnings);
    item.version = m_readVersion;
    // The component itself is the last open one; the ones around it come before it.
    for (size_t i = m_openComponents.size(); i-- > 1;) {
        const ComponentProperties& around = *m_openComponents[i - 1];
        item.enclosing.push_back(ObjectSummary(around.componentName.GetS(), around.start.get(), around.summary.get()));
    }
    item.properties = std::make_unique<ComponentProperties>(std::move(properties));
    if (!m_readAhead->Put(std::move(item)))
        return String(kReadingStopped);
    return String();
}

void KalImportVCal::ReadAhead(ComponentQueue& queue)
{
    try {
        QueuedComponent end;
        end.error = WalkFile();
        end.warnings.swap(m_readWarnings);
        end.version = m_readVersion;
        queue.Finish(std::move(end));
    } catch (const std::exception&) {
        queue.Fail();
    }
}

String KalImportVCal::RunWithReadAhead()
{
    ComponentQueue queue;
    m_readAhead = &queue;
    std::thread reader;
    try {
        reader = std::thread([this, &queue] { ReadAhead(queue); });
    } catch (const std::system_error&) {
        // No second thread to be had: the import reads and imports on this one.
        m_readAhead = nullptr;
        return RunOnThisThread();
    }

    // However this side ends (an exception of an engine included), the reader stops and is
    // joined before the queue and the reader's state go.
    struct Join {
        ComponentQueue& queue;
        std::thread& reader;
        KalImportVCal& owner;
        ~Join()
        {
            queue.Stop();
            reader.join();
            owner.m_readAhead = nullptr;
            owner.m_readWarnings.clear();
        }
    } join{queue, reader, *this};

    String result;
    try {
        std::vector<QueuedComponent> batch;
        bool ended = false;
        while (!ended && queue.Take(batch)) {
            for (QueuedComponent& item : batch) {
                for (const String& line : item.warnings)
                    AddWarning(line);
                version = item.version;
                if (!item.properties) {
                    result = item.error;
                    ended = true;
                    break;
                }
                String error = ImportObject(*item.properties);
                if (error.Length()) {
                    for (const String& summary : item.enclosing)
                        error = InSummary(summary, error.GetS());
                    result = error;
                    ended = true;
                    break;
                }
            }
            queue.GiveBack(std::move(batch));
            batch.clear();
        }
        if (!ended)
            result = String(KalTextOutOfMemory);   // the reader could not queue its end
    } catch (const std::exception&) {
        result = String(KalTextOutOfMemory);
    }
    return result;
}
