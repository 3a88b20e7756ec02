#pragma once
// MemVerwalt: the framework's memory manager, built once per process after the FileManager
// with three block sizes (2000000, 4000000, 8000000 in every program). Memory itself comes
// from the C++ runtime; the sizes are kept as hints (the data store takes the largest as
// the size of its page cache).
//
// It also keeps libraries loaded on behalf of code that lives in them: opendll loads a
// library into a numbered slot (or raises the slot's count when it is loaded already),
// closedll lowers the count and unloads the library when the count reaches 0.
//
// MemObject: a block of memory handed out by the framework (the file set's lists); access
// gives the block's address and marks it in use, free ends that use. The block itself
// belongs to its owner.
#include <cstddef>
#include <vector>

class MemVerwalt {
public:
    MemVerwalt(long small, long medium, long large);
    ~MemVerwalt();
    MemVerwalt(const MemVerwalt&) = delete;
    MemVerwalt& operator=(const MemVerwalt&) = delete;

    // The three sizes of the running memory manager (the defaults when none was built).
    static long GetBlockSize(int which);

    // Loads the library name into slot (0 to 15); count is how many uses the call adds.
    // Returns 0 on success. On platforms without libraries the slot only counts.
    static int opendll(const char* name, int slot, int count);
    // Ends one use of the slot's library; the library is unloaded at the last use.
    static int closedll(int slot);
    static int GetDllUseCount(int slot);
};

class MemObject {
public:
    MemObject() = default;
    explicit MemObject(size_t size) : m_data(size) {}

    void* access()
    {
        ++m_uses;
        return m_data.empty() ? nullptr : m_data.data();
    }
    void free()
    {
        if (m_uses > 0)
            --m_uses;
    }

    size_t size() const { return m_data.size(); }
    int uses() const { return m_uses; }
    std::vector<char>& bytes() { return m_data; }
    const std::vector<char>& bytes() const { return m_data; }

private:
    std::vector<char> m_data;
    int m_uses = 0;
};
