#include "PlatformFile.h"

#include <atomic>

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
