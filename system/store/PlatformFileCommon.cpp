/*
 * Carries the part of PlatformFile that is the same on each platform: process-wide hooks that make
 * writes and flushes fail on request, a switch that turns flushing off, and the entry points for
 * positioned writes. WriteAt and WriteGather ask the write hook first and then hand the bytes to
 * the platform's WritePieces. The flush hook and the switch are only kept here; the platform's
 * Sync reads them.
 */
#include "PlatformFile.h"

#include "FileManagerError.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace {
std::atomic<PlatformFile::WriteFault> g_writeFault{nullptr};
}

void PlatformFile::SetWriteFault(WriteFault hook)
{
    g_writeFault = hook;
}

PlatformFile::WriteFault PlatformFile::GetWriteFault()
{
    return g_writeFault.load(std::memory_order_relaxed);
}

namespace {
std::atomic<bool> g_syncDisabled{false};
std::atomic<PlatformFile::SyncFault> g_syncFault{nullptr};
}   // namespace

void PlatformFile::SetSyncFault(SyncFault hook)
{
    g_syncFault = hook;
}

PlatformFile::SyncFault PlatformFile::GetSyncFault()
{
    return g_syncFault.load(std::memory_order_relaxed);
}

void PlatformFile::SetSyncDisabled(bool disabled)
{
    g_syncDisabled = disabled;
}

bool PlatformFile::SyncDisabled()
{
    return g_syncDisabled.load(std::memory_order_relaxed);
}

int PlatformFile::WriteAt(uint64_t offset, const void* buffer, size_t n)
{
    // Set while the allowed part of a faulted write goes out, so that the nested WriteAt does not
    // ask the hook again. It is per thread, so writes of other threads still meet the hook.
    static thread_local bool inFault = false;
    WriteFault fault = inFault ? nullptr : GetWriteFault();
    if (fault) {
        size_t allowed = n;
        if (fault(m_path, offset, allowed) != 0) {
            m_lastError = FaultError;
            return FileManagerError::WriteFailed;
        }
        if (allowed < n) {
            // With n = 4096 and allowed cut to 512, the first 512 bytes are written and the call
            // still fails, like a torn write.
            if (allowed > 0) {
                inFault = true;
                WriteAt(offset, buffer, allowed);
                inFault = false;
            }
            m_lastError = FaultError;
            return FileManagerError::WriteFailed;
        }
    }
    const Piece piece{buffer, n};
    return WritePieces(offset, &piece, 1);
}

int PlatformFile::WriteGather(uint64_t offset, const Piece* pieces, size_t count)
{
    if (GetWriteFault()) {
        // The hook sees the one joined write.
        const std::vector<uint8_t> bytes = Joined(pieces, count);
        return WriteAt(offset, bytes.data(), bytes.size());
    }
    return WritePieces(offset, pieces, count);
}

std::vector<uint8_t> PlatformFile::Joined(const Piece* pieces, size_t count)
{
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].size;
    std::vector<uint8_t> joined;
    joined.reserve(total);
    for (size_t i = 0; i < count; ++i) {
        const auto* bytes = static_cast<const uint8_t*>(pieces[i].data);
        joined.insert(joined.end(), bytes, bytes + pieces[i].size);
    }
    return joined;
}
