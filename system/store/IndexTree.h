#pragma once
// IndexTree: a B+-tree in an index file. An entry is a normalized key (bytes that sort with
// memcmp, see FieldCodec::NormalizeKey) followed by the record number in 4 big-endian bytes,
// so every entry is unique and equal keys come in record order. Callers hand over and get back
// whole entries (key length + 4 bytes); on a page a key goes without its trailing zero bytes,
// of which the 0-padded texts of most keys have many.
//
// Page layout (4096 bytes; page 0 is the file header, whose root, height, key length and page
// layout fields the tree keeps):
//   0 u8 type (1 leaf, 2 inner, 0xFF free)   2 u16 entry count
//   4 i32 inner: the leftmost child            8 u32 CRC-32 of the page (this field as 0),
//                                                 set at commit and checked when read
//   12 u16 start of the entry area             14 u16 bytes of the area no entry holds any more
//   16.. u16 offset of each entry, in key order. The entries lie in the area from its start to
//        the end of the page: u16 n, the key's first n bytes (the rest are zeros, n is 0 or
//        the key's last byte is not 0), the record number, and in an inner page the i32 child
//        that holds the entries from this one on.
// A lookup costs one page read per level; leaves are not linked, a scan climbs back through
// the path it came down. A node that becomes empty is freed; nodes are not merged. A changing
// transaction's inserts note the rightmost leaf they reached beside the file's header
// (HeaderState::rightmostLeaf): an insert or lookup of a key beyond its last entry (ascending
// ids) goes there without a descent.
#include <cstdint>
#include <functional>
#include <vector>

class Transaction;
class StoreFile;
namespace StoreFormat {
struct FileHeader;
}

class IndexTree {
public:
    IndexTree(StoreFile* file, uint32_t keyLength);

    // The page layout above, kept in the index file's header: an index file of another layout
    // is rebuilt.
    static constexpr uint8_t PageLayout = 1;

    uint32_t KeyLength() const { return m_key; }
    uint32_t EntrySize() const { return m_entry; }
    static uint32_t MaxKeyLength() { return 1000; }

    // 0; an entry that is there already is no error.
    int Insert(Transaction* tx, const uint8_t* key, int32_t recno);
    // 0 removed, 1 not there, or an error code.
    int Remove(Transaction* tx, const uint8_t* key, int32_t recno);
    // The first entry whose key begins with the n bytes of prefix: 1 found (recno set), 0 not.
    int FindFirst(Transaction* tx, const uint8_t* prefix, uint32_t n, int32_t& recno);

    struct Bound {
        const uint8_t* bytes = nullptr;   // a key prefix; null: open
        uint32_t length = 0;
        bool inclusive = true;
    };
    // Calls visit for every entry between the bounds (compared over the bounds' lengths) in
    // key order until visit returns false. visit must not change the tree.
    int Scan(Transaction* tx, const Bound& low, const Bound& high,
             const std::function<bool(const uint8_t* key, int32_t recno)>& visit);

    // Empties the tree (its pages are taken again by later inserts).
    int Clear(Transaction* tx);
    // Builds the tree from entries (key and record number) sorted in entry order; the tree
    // must be empty.
    int BulkLoad(Transaction* tx, const std::vector<uint8_t>& sortedEntries);
    // Checks the structure: order inside and across pages, types and counts. 0 when sound;
    // entries gets the number of entries.
    int Check(Transaction* tx, uint64_t& entries);

    static void EncodeRecno(int32_t recno, uint8_t* out);
    static int32_t DecodeRecno(const uint8_t* in);

private:
    static constexpr uint32_t MaxHeight = 32;   // a taller tree is reported as damaged
    struct Step {
        uint32_t page;
        int child;   // index of the child taken (0: the leftmost)
    };
    // The inner pages passed on the way down, root first: at most one per level above the
    // leaves, so it lives on the stack.
    class Path {
    public:
        bool empty() const { return m_n == 0; }
        size_t size() const { return m_n; }
        Step& back() { return m_steps[m_n - 1]; }
        Step& operator[](size_t i) { return m_steps[i]; }
        void pop_back() { --m_n; }
        bool push_back(const Step& s)
        {
            if (m_n == MaxHeight)
                return false;
            m_steps[m_n++] = s;
            return true;
        }

    private:
        Step m_steps[MaxHeight];
        size_t m_n = 0;
    };
    int Root(Transaction* tx, uint32_t& root, uint32_t& height);
    // The root and height a header gives, checked.
    int RootOf(const StoreFormat::FileHeader& h, uint32_t& root, uint32_t& height);
    int SetRoot(Transaction* tx, uint32_t root, uint32_t height);
    int InsertIntoParent(Transaction* tx, Path& path, const uint8_t* separator, uint32_t right);
    int SplitLeaf(Transaction* tx, Path& path, uint32_t page, const uint8_t* entry, uint32_t pos);
    int RemoveChild(Transaction* tx, Path& path, size_t level);
    int DescendLeftmost(Transaction* tx, uint32_t page, Path& path, uint32_t& leaf);
    // entry: a whole entry, used: its key's length without trailing zeros.
    int DescendToLeaf(Transaction* tx, uint32_t root, uint32_t height, const uint8_t* entry, uint32_t used, Path& path,
                      uint32_t& leaf, bool* rightmost = nullptr);

    StoreFile* m_file;
    uint32_t m_key;
    uint32_t m_entry;
};
