#pragma once
// What the files of StoreFolder share (StoreFolder.cpp: the registry, pages and commits;
// StoreFolderOpen.cpp: opening and recovery; StoreFolderLocks.cpp: the locks) and StoreFile.cpp.
// Not for other users of the store.
#include <atomic>
#include <cstdint>
#include <string>

namespace StoreFolderInternal {

// The lock ranges of dblog.log (README, "Locks"): far beyond its end, so that no data is touched.
constexpr uint64_t LockBase = uint64_t(1) << 40;
constexpr uint64_t LockWriter = LockBase + 0;
constexpr uint64_t LockReader = LockBase + 1;
constexpr uint64_t LockGate = LockBase + 2;
constexpr uint64_t LockPresence = LockBase + 3;
constexpr uint64_t LockDoor = LockBase + 4;

// Settings of all folders (StoreFolder::Set...).
extern std::atomic<int> g_lockTimeout;
extern std::atomic<uint64_t> g_checkpointLimit;
extern std::atomic<size_t> g_cacheBytes;
extern std::atomic<int> g_fault;
extern std::atomic<int> g_linger;

int64_t NowMs();
// Puts the error into the slot (with a second line when given) and returns its code.
int Fail(int code, const std::string& text, const std::string& line = std::string());
// The crash test's death at that step of a commit (StoreFolder::SetFaultInjection).
void MaybeCrash(int step);
std::string ParentOf(const std::string& path);

}   // namespace StoreFolderInternal
