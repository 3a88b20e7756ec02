/*
 * Keeps the block sizes and a table of counted library slots for the whole process, both under one
 * lock. The first opendll on a free slot loads the library and later ones only add uses; closedll
 * takes off one use at a time and frees the slot at zero.
 */
#include "MemVerwalt.h"

#include <mutex>
#include <string>

#include "DynamicLibrary.h"

namespace {
constexpr int SlotCount = 16;
std::mutex g_lock;
long g_sizes[3] = {2000000, 4000000, 8000000};
struct Slot {
    std::string name;
    int count = 0;
    void* handle = nullptr;
};
Slot g_slots[SlotCount];
}   // namespace

MemVerwalt::MemVerwalt(long small, long medium, long large)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // A size of zero or less leaves the current value in place.
    if (small > 0)
        g_sizes[0] = small;
    if (medium > 0)
        g_sizes[1] = medium;
    if (large > 0)
        g_sizes[2] = large;
}

MemVerwalt::~MemVerwalt() = default;

long MemVerwalt::GetBlockSize(int which)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (which < 0 || which > 2)
        return 0;
    return g_sizes[which];
}

int MemVerwalt::opendll(const char* name, int slot, int count)
{
    if (!name || slot < 0 || slot >= SlotCount || count <= 0)
        return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    Slot& s = g_slots[slot];
    // A slot in use accepts only the exact same name, case included.
    if (s.count > 0 && s.name != name)
        return -1;
    if (s.count == 0) {
        if (DynamicLibrary::Supported()) {
            s.handle = DynamicLibrary::Load(name);
            // Returns before name and count are set, so a failed load leaves the slot free.
            if (!s.handle)
                return -1;
        }
        s.name = name;
    }
    // Opening with count 3 takes three closedll calls to undo.
    s.count += count;
    return 0;
}

int MemVerwalt::closedll(int slot)
{
    if (slot < 0 || slot >= SlotCount)
        return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    Slot& s = g_slots[slot];
    if (s.count <= 0)
        return -1;
    if (--s.count == 0) {
        if (s.handle)
            DynamicLibrary::Unload(s.handle);
        s.handle = nullptr;
        s.name.clear();
    }
    return 0;
}

int MemVerwalt::GetDllUseCount(int slot)
{
    if (slot < 0 || slot >= SlotCount)
        return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    return g_slots[slot].count;
}
