#include "PlatformFile.h"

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
}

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

int PlatformFile::WriteJoined(uint64_t offset, const Piece* pieces, size_t count)
{
    if (count == 1)
        return WriteAt(offset, pieces[0].data, pieces[0].size);
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].size;
    std::vector<uint8_t> joined;
    joined.reserve(total);
    for (size_t i = 0; i < count; ++i) {
        const auto* bytes = static_cast<const uint8_t*>(pieces[i].data);
        joined.insert(joined.end(), bytes, bytes + pieces[i].size);
    }
    return WriteAt(offset, joined.data(), joined.size());
}
