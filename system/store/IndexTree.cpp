#include "IndexTree.h"

#include "FileManager.h"
#include "StoreAccess.h"
#include "StoreFolder.h"
#include "Transaction.h"

#include <algorithm>
#include <cstring>

using namespace StoreFormat;

namespace {
constexpr uint32_t NodeHead = 16;
constexpr uint8_t Leaf = 1;
constexpr uint8_t Inner = 2;
// The largest entry on a page: its length, a key of the longest kind, record number and child.
constexpr uint32_t MaxStored = 2 + 1000 + 8;
constexpr uint32_t MaxWhole = 1000 + 4;
// Bulk loading fills nine tenths of a page, so that the next inserts need not split at once.
constexpr uint32_t LoadBudget = (PageSize - NodeHead) * 9 / 10;

int Damaged(StoreFile* f, const char* what)
{
    FileManager::SetError(FileManagerError::Damaged, std::string("damaged index ") + f->path)->AddLine(what);
    return FileManagerError::Damaged;
}

uint16_t Count(const uint8_t* p)
{
    return Get16(p + 2);
}
void SetCount(uint8_t* p, uint32_t n)
{
    Put16(p + 2, uint16_t(n));
}
uint32_t AreaStart(const uint8_t* p)
{
    return Get16(p + 12);
}
uint32_t Unused(const uint8_t* p)
{
    return Get16(p + 14);
}
uint32_t Slot(const uint8_t* p, uint32_t i)
{
    return Get16(p + NodeHead + 2 * i);
}
uint32_t TailOf(uint8_t type)
{
    return type == Inner ? 8 : 4;
}
// Bytes of a stored entry (its slot not counted).
uint32_t StoredSize(const uint8_t* e, uint32_t tail)
{
    return 2 + Get16(e) + tail;
}
// The child of a stored inner entry.
uint32_t ChildOf(const uint8_t* e)
{
    return Get32(e + 2 + Get16(e) + 4);
}

uint32_t Get32BigEndian(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

// A whole entry or the first n bytes of one, to compare stored entries with; used is the
// number of its key bytes before the trailing zeros.
struct Probe {
    const uint8_t* bytes;
    uint32_t n;
    uint32_t key;
    uint32_t used;
    uint32_t recno = 0;   // a whole entry's record number bytes as one big-endian value

    Probe(const uint8_t* b, uint32_t length, uint32_t keyLength, uint32_t usedBytes)
        : bytes(b), n(length), key(keyLength), used(usedBytes)
    {
        if (n == key + 4)
            recno = Get32BigEndian(b + key);
    }
};

// The length of the n bytes without their trailing zeros (four words, then a word at a time:
// keys are mostly texts padded with zeros).
uint32_t Trimmed(const uint8_t* bytes, uint32_t n)
{
    while (n >= 32) {
        uint64_t w[4];
        std::memcpy(w, bytes + n - 32, 32);
        if ((w[0] | w[1] | w[2] | w[3]) != 0)
            break;
        n -= 32;
    }
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes + n - 8, 8);
        if (word != 0)
            break;
        n -= 8;
    }
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    return n;
}

Probe MakeProbe(const uint8_t* bytes, uint32_t n, uint32_t keyLength)
{
    return Probe(bytes, n, keyLength, bytes ? Trimmed(bytes, std::min(n, keyLength)) : 0);
}

// memcmp's sign for short byte strings, a word at a time, without a call.
inline int CompareBytes(const uint8_t* a, const uint8_t* b, uint32_t n)
{
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    }
    if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        if (x != y)
            return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1;
        a += 4;
        b += 4;
        n -= 4;
    }
    for (; n > 0; ++a, ++b, --n)
        if (*a != *b)
            return *a < *b ? -1 : 1;
    return 0;
}

// Compare for a probe shorter than the key, whose zeros may stop before the key's end.
int ComparePrefix(const uint8_t* e, const Probe& q)
{
    const uint32_t len = Get16(e);
    const uint8_t* k = e + 2;
    const uint32_t common = std::min(len, q.used);
    if (int c = CompareBytes(k, q.bytes, common))
        return c;
    if (len > common) {
        // The probe has zeros from here to its end; the entry's key has a byte that is not
        // zero before its own end.
        const uint32_t end = std::min(q.n, len);
        for (uint32_t i = common; i < end; ++i)
            if (k[i])
                return 1;
    } else if (q.used > common) {
        return -1;
    }
    return 0;
}

// The sign of memcmp between the stored entry made whole (its key padded with zeros to the
// key length, then the record number) and the probe, over the probe's bytes. A stored key's
// last byte is not 0, so of two keys equal over the shorter one the longer is the greater.
inline int Compare(const uint8_t* e, const Probe& q)
{
    if (q.n < q.key)
        return ComparePrefix(e, q);
    const uint32_t len = Get16(e);
    const uint8_t* k = e + 2;
    if (int c = CompareBytes(k, q.bytes, std::min(len, q.used)))
        return c;
    if (len != q.used)
        return len > q.used ? 1 : -1;
    if (q.n == q.key + 4) {
        const uint32_t recno = Get32BigEndian(k + len);
        return recno < q.recno ? -1 : recno > q.recno ? 1 : 0;
    }
    return CompareBytes(k + len, q.bytes + q.key, q.n - q.key);
}

// A whole entry as a page stores it, with the child for an inner page; gives its size. len:
// the key's length without its trailing zeros, when the caller knows it already.
uint32_t Encode(const uint8_t* whole, uint32_t keyLength, uint32_t len, bool inner, uint32_t child, uint8_t* out)
{
    Put16(out, uint16_t(len));
    std::memcpy(out + 2, whole, len);
    std::memcpy(out + 2 + len, whole + keyLength, 4);
    if (!inner)
        return 2 + len + 4;
    Put32(out + 2 + len + 4, child);
    return 2 + len + 8;
}

uint32_t Encode(const uint8_t* whole, uint32_t keyLength, bool inner, uint32_t child, uint8_t* out)
{
    return Encode(whole, keyLength, Trimmed(whole, keyLength), inner, child, out);
}

// The stored entry made whole: the key padded with zeros, then the record number.
void Expand(const uint8_t* e, uint32_t keyLength, uint8_t* whole)
{
    const uint32_t len = Get16(e);
    std::memcpy(whole, e + 2, len);
    std::memset(whole + len, 0, keyLength - len);
    std::memcpy(whole + keyLength, e + 2 + len, 4);
}

// One node page as read: its head checked once, each entry's place checked as it is taken.
class Node {
public:
    Node(const uint8_t* page, uint32_t keyLength)
        : m_p(page), m_key(keyLength), m_start(AreaStart(page)), m_room(PageSize - 2 - TailOf(page[0]))
    {
    }

    // The type is the one expected and the head's count and area agree with each other.
    bool Sound(uint8_t type) const
    {
        const uint32_t start = AreaStart(m_p);
        return m_p[0] == type && start <= PageSize && NodeHead + 2 * uint32_t(Count(m_p)) <= start &&
               Unused(m_p) <= PageSize - start;
    }
    uint32_t Size() const { return Count(m_p); }
    // Entry i; one that lies outside the page marks the node bad and reads as an empty key of
    // record and child 0.
    const uint8_t* At(uint32_t i) const
    {
        const uint32_t at = Slot(m_p, i);
        if (at >= m_start && at <= PageSize - 2) {
            const uint32_t len = Get16(m_p + at);
            if (len <= m_key && at + len <= m_room)
                return m_p + at;
        }
        m_bad = true;
        static const uint8_t none[16] = {};
        return none;
    }
    bool Bad() const { return m_bad; }
    // Child c of an inner node: 0 the leftmost, c the one of entry c - 1.
    uint32_t Child(uint32_t c) const
    {
        if (c == 0)
            return Get32(m_p + 4);
        return ChildOf(At(c - 1));
    }
    int32_t Recno(const uint8_t* e) const { return IndexTree::DecodeRecno(e + 2 + Get16(e)); }
    // Index of the first entry >= the probe. A probe beyond the last entry (new keys in
    // ascending order, as ids and the parts of a new object come) takes one comparison.
    uint32_t LowerBound(const Probe& q) const
    {
        uint32_t lo = 0, hi = Size();
        if (hi > 0 && Compare(At(hi - 1), q) < 0)
            return hi;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (Compare(At(mid), q) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    // Index of the first entry > the probe (in an inner node: the child to take).
    uint32_t UpperBound(const Probe& q) const
    {
        uint32_t lo = 0, hi = Size();
        if (hi > 0 && Compare(At(hi - 1), q) <= 0)
            return hi;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (Compare(At(mid), q) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

private:
    const uint8_t* m_p;
    uint32_t m_key;
    uint32_t m_start;   // of the entry area
    uint32_t m_room;    // the last offset an entry of key length 0 may have
    mutable bool m_bad = false;
};

// Writes the node anew: its type, leftmost child and the entries (stored form, key order)
// packed at the end of the page. The entries must not lie in the page itself. False when they
// do not fit (the page is then not a node).
bool Build(uint8_t* p, uint8_t type, uint32_t leftmost, const uint8_t* const* entries, uint32_t n)
{
    const uint32_t tail = TailOf(type);
    std::memset(p, 0, PageSize);
    p[0] = type;
    Put32(p + 4, leftmost);
    uint32_t at = PageSize;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t size = StoredSize(entries[i], tail);
        if (at < NodeHead + 2 * n + size)
            return false;
        at -= size;
        std::memcpy(p + at, entries[i], size);
        Put16(p + NodeHead + 2 * i, uint16_t(at));
    }
    Put16(p + 12, uint16_t(at));
    SetCount(p, n);
    return true;
}

// Puts the stored entry in place pos of the node when it has room for it, packing the node's
// entries first when only the bytes of removed entries make that room.
bool Place(uint8_t* p, uint32_t keyLength, uint32_t pos, const uint8_t* entry, uint32_t size)
{
    const uint32_t count = Count(p);
    const uint32_t slots = NodeHead + 2 * count;
    const uint32_t need = size + 2;
    uint32_t start = AreaStart(p);
    if (start - slots < need) {
        if (start - slots + Unused(p) < need)
            return false;
        uint8_t copy[PageSize];
        std::memcpy(copy, p, PageSize);
        const uint8_t* entries[PageSize / 2];
        const Node old(copy, keyLength);
        for (uint32_t i = 0; i < count; ++i)
            entries[i] = old.At(i);
        if (old.Bad() || !Build(p, copy[0], Get32(copy + 4), entries, count)) {
            std::memcpy(p, copy, PageSize);
            return false;   // the caller finds the damage when it splits the node
        }
        start = AreaStart(p);
    }
    start -= size;
    std::memcpy(p + start, entry, size);
    Put16(p + 12, uint16_t(start));
    uint8_t* slot = p + NodeHead + 2 * pos;
    std::memmove(slot + 2, slot, 2 * (count - pos));
    Put16(slot, uint16_t(start));
    SetCount(p, count + 1);
    return true;
}

// Takes entry pos out of the node; its bytes are cleared.
void Erase(uint8_t* p, uint32_t pos)
{
    const uint32_t count = Count(p);
    const uint32_t at = Slot(p, pos);
    const uint32_t size = StoredSize(p + at, TailOf(p[0]));
    std::memset(p + at, 0, size);
    if (at == AreaStart(p))
        Put16(p + 12, uint16_t(at + size));
    else
        Put16(p + 14, uint16_t(Unused(p) + size));
    uint8_t* slot = p + NodeHead + 2 * pos;
    std::memmove(slot, slot + 2, 2 * (count - pos - 1));
    Put16(p + NodeHead + 2 * (count - 1), 0);
    SetCount(p, count - 1);
}

// The entries of a full node (copied into copy) with the new entry in place pos, into all
// (count + 1 of them). False when an entry of the node lies outside its page.
bool GatherWith(const uint8_t* page, uint32_t keyLength, uint32_t pos, const uint8_t* entry, uint8_t* copy,
                const uint8_t** all)
{
    std::memcpy(copy, page, PageSize);
    const Node old(copy, keyLength);
    for (uint32_t i = 0, j = 0; i <= old.Size(); ++i)
        all[i] = i == pos ? entry : old.At(j++);
    return !old.Bad();
}

// Where a full node of n entries (and the one to be added among them) parts: the first index
// at which the bytes before it reach half of all, kept within [low, n - 1 - high].
uint32_t SplitPoint(const uint8_t* const* entries, uint32_t n, uint32_t tail, uint32_t low, uint32_t high)
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < n; ++i)
        total += StoredSize(entries[i], tail) + 2;
    uint32_t s = 0, before = 0;
    while (s < n && before + StoredSize(entries[s], tail) + 2 <= total / 2)
        before += StoredSize(entries[s++], tail) + 2;
    return std::min(std::max(s, low), n - 1 - high);
}
}   // namespace

IndexTree::IndexTree(StoreFile* file, uint32_t keyLength) : m_file(file), m_key(keyLength), m_entry(keyLength + 4) {}

void IndexTree::EncodeRecno(int32_t recno, uint8_t* out)
{
    uint32_t v = uint32_t(recno) ^ 0x80000000u;
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

int32_t IndexTree::DecodeRecno(const uint8_t* in)
{
    uint32_t v = (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
    return int32_t(v ^ 0x80000000u);
}

int IndexTree::Root(Transaction* tx, uint32_t& root, uint32_t& height)
{
    FileHeader h;
    int rc = StoreAccess::Header(tx, m_file, h);
    if (rc)
        return rc;
    return RootOf(h, root, height);
}

int IndexTree::RootOf(const FileHeader& h, uint32_t& root, uint32_t& height)
{
    root = 0;
    height = 0;
    if (h.root < 0 || (h.root > 0 && uint32_t(h.root) >= h.count) || h.height > MaxHeight ||
        (h.root == 0) != (h.height == 0))
        return Damaged(m_file, "root page outside the file");
    root = uint32_t(h.root);
    height = h.height;
    return 0;
}

int IndexTree::SetRoot(Transaction* tx, uint32_t root, uint32_t height)
{
    FileHeader* h;
    int rc = StoreAccess::HeaderForWrite(tx, m_file, h);
    if (rc)
        return rc;
    h->root = int32_t(root);
    h->height = height;
    h->keyLength = m_key;
    h->pageLayout = PageLayout;
    return 0;
}

// Down from the root to the leaf whose range holds the entry, noting each inner page passed
// and the child taken; leaf gets the leaf's page, rightmost (when asked) whether it is the
// tree's rightmost leaf.
int IndexTree::DescendToLeaf(Transaction* tx, uint32_t root, uint32_t height, const uint8_t* entry, uint32_t used,
                             Path& path, uint32_t& leaf, bool* rightmost)
{
    const Probe q(entry, m_entry, m_key, used);
    if (rightmost)
        *rightmost = true;
    uint32_t page = root;
    for (uint32_t level = 1; level < height; ++level) {
        const uint8_t* p;
        PagePtr keep;
        int rc = StoreAccess::PageRead(tx, m_file, page, p, keep);
        if (rc != 0)
            return rc;
        const Node node(p, m_key);
        if (!node.Sound(Inner))
            return Damaged(m_file, "inner page expected");
        const uint32_t c = node.UpperBound(q);
        if (rightmost && c != node.Size())
            *rightmost = false;
        if (!path.push_back({page, int(c)}))
            return Damaged(m_file, "tree too high");
        page = node.Child(c);
        if (node.Bad())
            return Damaged(m_file, "entry outside its page");
        if (page == 0)
            return Damaged(m_file, "child page 0");
    }
    leaf = page;
    return 0;
}

int IndexTree::Insert(Transaction* tx, const uint8_t* key, int32_t recno)
{
    uint8_t whole[MaxWhole];
    std::memcpy(whole, key, m_key);
    EncodeRecno(recno, whole + m_key);
    const Probe q = MakeProbe(whole, m_entry, m_key);
    uint8_t entry[MaxStored];
    const uint32_t size = Encode(whole, m_key, q.used, false, 0, entry);
    HeaderState* state;
    int rc = StoreAccess::WriterState(tx, m_file, state);
    if (rc)
        return rc;
    uint32_t root, height;
    if ((rc = RootOf(state->header, root, height)) != 0)
        return rc;
    if (root != 0 && state->rightmostLeaf != 0) {
        // Keys that come in ascending order (ids, the parts of new objects) go after the last
        // entry of the rightmost leaf, which the last insert noted: no descent.
        uint8_t* leaf;
        if ((rc = StoreAccess::PageWrite(tx, m_file, state->rightmostLeaf, leaf)) != 0)
            return rc;
        const Node node(leaf, m_key);
        if (node.Sound(Leaf) && node.Size() > 0) {
            const int order = Compare(node.At(node.Size() - 1), q);
            if (!node.Bad() && order == 0)
                return 0;
            if (!node.Bad() && order < 0 && Place(leaf, m_key, node.Size(), entry, size))
                return 0;
        }
    }
    if (root == 0) {
        uint32_t page;
        uint8_t* p;
        if ((rc = StoreAccess::AllocPage(tx, m_file, page)) != 0 ||
            (rc = StoreAccess::PageWrite(tx, m_file, page, p)) != 0)
            return rc;
        const uint8_t* one = entry;
        Build(p, Leaf, 0, &one, 1);
        return SetRoot(tx, page, 1);
    }
    Path path;
    uint32_t page;
    bool rightmost;
    if ((rc = DescendToLeaf(tx, root, height, whole, q.used, path, page, &rightmost)) != 0)
        return rc;
    uint8_t* leaf;
    if ((rc = StoreAccess::PageWrite(tx, m_file, page, leaf)) != 0)
        return rc;
    const Node node(leaf, m_key);
    if (!node.Sound(Leaf))
        return Damaged(m_file, "leaf page expected");
    const uint32_t pos = node.LowerBound(q);
    const bool there = pos < node.Size() && Compare(node.At(pos), q) == 0;
    if (node.Bad())
        return Damaged(m_file, "entry outside its page");
    if (there)
        return 0;
    if (Place(leaf, m_key, pos, entry, size)) {
        if (rightmost)
            state->rightmostLeaf = page;
        return 0;
    }
    return SplitLeaf(tx, path, page, entry, pos);
}

// The leaf is full: its entries and the new one at pos go to it and a new right sibling, and
// the sibling's first entry goes up as its separator. Entries appended at the end leave the
// left page as it is (ascending inserts fill pages); others part at half of the bytes.
int IndexTree::SplitLeaf(Transaction* tx, Path& path, uint32_t page, const uint8_t* entry, uint32_t pos)
{
    uint8_t* leaf;
    int rc = StoreAccess::PageWrite(tx, m_file, page, leaf);
    if (rc)
        return rc;
    const uint32_t count = Count(leaf);
    uint8_t copy[PageSize];
    const uint8_t* all[PageSize / 2 + 1];
    if (!GatherWith(leaf, m_key, pos, entry, copy, all))
        return Damaged(m_file, "entry outside its page");
    const uint32_t total = count + 1;
    const uint32_t left = pos == count ? count : SplitPoint(all, total, 4, 1, 0);
    uint32_t rightPage;
    if ((rc = StoreAccess::AllocPage(tx, m_file, rightPage)) != 0)
        return rc;
    uint8_t* right;   // (the leaf's copy stays where it is until the transaction ends)
    if ((rc = StoreAccess::PageWrite(tx, m_file, rightPage, right)) != 0)
        return rc;
    if ((left != count && !Build(leaf, Leaf, 0, all, left)) || !Build(right, Leaf, 0, all + left, total - left))
        return Damaged(m_file, "entries too large for a page");
    uint8_t separator[MaxWhole];
    Expand(all[left], m_key, separator);
    return InsertIntoParent(tx, path, separator, rightPage);
}

int IndexTree::InsertIntoParent(Transaction* tx, Path& path, const uint8_t* separator, uint32_t right)
{
    uint8_t sep[MaxWhole];
    std::memcpy(sep, separator, m_entry);
    uint32_t child = right;
    int rc;
    while (!path.empty()) {
        const Step s = path.back();
        path.pop_back();
        uint8_t* p;
        if ((rc = StoreAccess::PageWrite(tx, m_file, s.page, p)) != 0)
            return rc;
        if (!Node(p, m_key).Sound(Inner))
            return Damaged(m_file, "inner page expected");
        const uint32_t count = Count(p);
        const uint32_t pos = uint32_t(s.child);   // the new separator follows the child that split
        if (pos > count)
            return Damaged(m_file, "child outside its page");
        uint8_t entry[MaxStored];
        Encode(sep, m_key, true, child, entry);
        if (Place(p, m_key, pos, entry, StoredSize(entry, 8)))
            return 0;
        // Split: the entry at mid moves up; its child becomes the new node's leftmost.
        uint8_t copy[PageSize];
        const uint8_t* all[PageSize / 2 + 1];
        if (!GatherWith(p, m_key, pos, entry, copy, all))
            return Damaged(m_file, "entry outside its page");
        const uint32_t total = count + 1;
        const uint32_t mid = pos == count ? total - 1 : SplitPoint(all, total, 8, 1, 1);
        uint32_t newPage;
        if ((rc = StoreAccess::AllocPage(tx, m_file, newPage)) != 0)
            return rc;
        uint8_t* q;
        if ((rc = StoreAccess::PageWrite(tx, m_file, newPage, q)) != 0)
            return rc;
        const uint8_t* up = all[mid];
        if (!Build(p, Inner, Get32(copy + 4), all, mid) ||
            !Build(q, Inner, ChildOf(up), all + mid + 1, total - mid - 1))
            return Damaged(m_file, "entries too large for a page");
        Expand(up, m_key, sep);
        child = newPage;
    }
    // The root split: a new root above.
    uint32_t root, height;
    if ((rc = Root(tx, root, height)) != 0)
        return rc;
    if (height + 1 > uint32_t(MaxHeight))
        return Damaged(m_file, "tree too high");
    uint32_t newRoot;
    uint8_t* r;
    if ((rc = StoreAccess::AllocPage(tx, m_file, newRoot)) != 0 ||
        (rc = StoreAccess::PageWrite(tx, m_file, newRoot, r)) != 0)
        return rc;
    uint8_t entry[MaxStored];
    Encode(sep, m_key, true, child, entry);
    const uint8_t* one = entry;
    Build(r, Inner, root, &one, 1);
    return SetRoot(tx, newRoot, height + 1);
}

int IndexTree::Remove(Transaction* tx, const uint8_t* key, int32_t recno)
{
    uint8_t whole[MaxWhole];
    std::memcpy(whole, key, m_key);
    EncodeRecno(recno, whole + m_key);
    uint32_t root, height;
    int rc = Root(tx, root, height);
    if (rc)
        return rc;
    if (root == 0)
        return 1;
    Path path;
    uint32_t page;
    const Probe q = MakeProbe(whole, m_entry, m_key);
    if ((rc = DescendToLeaf(tx, root, height, whole, q.used, path, page)) != 0)
        return rc;
    const uint8_t* look;
    PagePtr keep;
    if ((rc = StoreAccess::PageRead(tx, m_file, page, look, keep)) != 0)
        return rc;
    const Node node(look, m_key);
    if (!node.Sound(Leaf))
        return Damaged(m_file, "leaf page expected");
    const uint32_t count = node.Size();
    const uint32_t pos = node.LowerBound(q);
    const bool there = pos < count && Compare(node.At(pos), q) == 0;
    if (node.Bad())
        return Damaged(m_file, "entry outside its page");
    if (!there)
        return 1;
    uint8_t* leaf;
    if ((rc = StoreAccess::PageWrite(tx, m_file, page, leaf)) != 0)
        return rc;
    Erase(leaf, pos);
    if (count - 1 > 0)
        return 0;
    // The leaf is empty: free it and take it out of its parent.
    if ((rc = StoreAccess::FreePage(tx, m_file, page)) != 0)
        return rc;
    if (path.empty())
        return SetRoot(tx, 0, 0);
    return RemoveChild(tx, path, path.size() - 1);
}

int IndexTree::RemoveChild(Transaction* tx, Path& path, size_t level)
{
    const Step s = path[level];
    uint8_t* p;
    int rc = StoreAccess::PageWrite(tx, m_file, s.page, p);
    if (rc)
        return rc;
    const Node node(p, m_key);
    const uint32_t count = node.Size();
    if (!node.Sound(Inner) || uint32_t(s.child) > count)
        return Damaged(m_file, "inner page expected");
    if (s.child == 0) {
        if (count == 0) {
            // No child left: this node goes too.
            if ((rc = StoreAccess::FreePage(tx, m_file, s.page)) != 0)
                return rc;
            if (level == 0)
                return SetRoot(tx, 0, 0);
            return RemoveChild(tx, path, level - 1);
        }
        // The first entry's child becomes the leftmost; its separator goes.
        const uint32_t next = node.Child(1);
        if (node.Bad())
            return Damaged(m_file, "entry outside its page");
        Put32(p + 4, next);
        Erase(p, 0);
    } else {
        node.At(uint32_t(s.child) - 1);
        if (node.Bad())
            return Damaged(m_file, "entry outside its page");
        Erase(p, uint32_t(s.child) - 1);
    }
    if (level == 0 && count - 1 == 0) {
        // A root with one child hands the root over to it.
        const uint32_t only = Get32(p + 4);
        uint32_t root, height;
        if ((rc = Root(tx, root, height)) != 0)
            return rc;
        if ((rc = StoreAccess::FreePage(tx, m_file, s.page)) != 0)
            return rc;
        return SetRoot(tx, only, height - 1);
    }
    return 0;
}

int IndexTree::FindFirst(Transaction* tx, const uint8_t* prefix, uint32_t n, int32_t& recno)
{
    // Down to the leaf that would hold the first entry with the prefix; it may also be the
    // first entry of the next leaf, which the scan below finds.
    const HeaderState* state;
    int rc = StoreAccess::FindWriterState(tx, m_file, state);
    if (rc)
        return -rc;
    uint32_t root, height;
    if ((rc = state ? RootOf(state->header, root, height) : Root(tx, root, height)) != 0)
        return -rc;
    if (root == 0)
        return 0;
    if (n > m_entry)
        n = m_entry;
    const Probe q = MakeProbe(prefix, n, m_key);
    if (state && state->rightmostLeaf != 0) {
        // Beyond the last entry of the rightmost leaf that this transaction's inserts noted
        // (the key of a new row, which its save looks for first): no entry, without a descent.
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, state->rightmostLeaf, p, keep)) != 0)
            return -rc;
        const Node last(p, m_key);
        if (last.Sound(Leaf) && last.Size() > 0 && Compare(last.At(last.Size() - 1), q) < 0 && !last.Bad())
            return 0;
    }
    uint32_t page = root;
    // Whether every level took its last child: then no leaf follows the one reached.
    bool rightmost = true;
    for (uint32_t level = 1; level < height; ++level) {
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
            return -rc;
        const Node node(p, m_key);
        if (!node.Sound(Inner))
            return -Damaged(m_file, "inner page expected");
        const uint32_t c = node.LowerBound(q);
        rightmost = rightmost && c == node.Size();
        page = node.Child(c);
        if (node.Bad())
            return -Damaged(m_file, "entry outside its page");
        if (page == 0)
            return -Damaged(m_file, "child page 0");
    }
    const uint8_t* p;
    PagePtr keep;
    if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
        return -rc;
    const Node node(p, m_key);
    if (!node.Sound(Leaf))
        return -Damaged(m_file, "leaf page expected");
    const uint32_t i = node.LowerBound(q);
    if (i < node.Size()) {
        const uint8_t* e = node.At(i);
        if (node.Bad())
            return -Damaged(m_file, "entry outside its page");
        if (Compare(e, q) != 0)
            return 0;
        recno = node.Recno(e);
        return 1;
    }
    if (node.Bad())
        return -Damaged(m_file, "entry outside its page");
    // At the end of the leaf: the next leaf's first entry decides, when there is a next leaf
    // (keys appended at the end of the tree, as new ids are, stop here).
    if (rightmost)
        return 0;
    int found = 0;
    Bound low{prefix, n, true};
    Bound high{prefix, n, true};
    rc = Scan(tx, low, high, [&](const uint8_t*, int32_t r) {
        recno = r;
        found = 1;
        return false;
    });
    if (rc)
        return -rc;
    return found;
}

int IndexTree::DescendLeftmost(Transaction* tx, uint32_t page, Path& path, uint32_t& leaf)
{
    uint32_t root, height;
    int rc = Root(tx, root, height);
    if (rc)
        return rc;
    size_t levels = height;
    while (path.size() + 1 < levels) {
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
            return rc;
        if (!Node(p, m_key).Sound(Inner))
            return Damaged(m_file, "inner page expected");
        if (!path.push_back({page, 0}))
            return Damaged(m_file, "tree too high");
        page = Get32(p + 4);
    }
    leaf = page;
    return 0;
}

int IndexTree::Scan(Transaction* tx, const Bound& low, const Bound& high,
                    const std::function<bool(const uint8_t*, int32_t)>& visit)
{
    uint32_t root, height;
    int rc = Root(tx, root, height);
    if (rc || root == 0)
        return rc;
    const Probe lowProbe = MakeProbe(low.bytes, low.bytes ? std::min(low.length, m_entry) : 0, m_key);
    const Probe highProbe = MakeProbe(high.bytes, high.bytes ? std::min(high.length, m_entry) : 0, m_key);
    Path path;
    uint32_t page = root;
    for (uint32_t level = 1; level < height; ++level) {
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
            return rc;
        const Node node(p, m_key);
        if (!node.Sound(Inner))
            return Damaged(m_file, "inner page expected");
        uint32_t c = 0;
        if (low.bytes)
            c = low.inclusive ? node.LowerBound(lowProbe) : node.UpperBound(lowProbe);
        if (!path.push_back({page, int(c)}))
            return Damaged(m_file, "tree too high");
        page = node.Child(c);
        if (node.Bad())
            return Damaged(m_file, "entry outside its page");
        if (page == 0)
            return Damaged(m_file, "child page 0");
    }
    uint8_t whole[MaxWhole];
    bool first = true;
    uint64_t guard = 0;
    for (;;) {
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
            return rc;
        const Node node(p, m_key);
        if (!node.Sound(Leaf))
            return Damaged(m_file, "leaf page expected");
        const uint32_t count = node.Size();
        uint32_t i = 0;
        if (first && low.bytes)
            i = low.inclusive ? node.LowerBound(lowProbe) : node.UpperBound(lowProbe);
        first = false;
        for (; i < count; ++i) {
            const uint8_t* e = node.At(i);
            if (node.Bad())
                return Damaged(m_file, "entry outside its page");
            if (high.bytes) {
                const int c = Compare(e, highProbe);
                if (c > 0 || (c == 0 && !high.inclusive))
                    return 0;
            }
            Expand(e, m_key, whole);
            if (!visit(whole, node.Recno(e)))
                return 0;
        }
        if (node.Bad())
            return Damaged(m_file, "entry outside its page");
        // Next leaf: climb until a node has a child further right.
        while (!path.empty()) {
            Step& s = path.back();
            const uint8_t* q;
            PagePtr k2;
            if ((rc = StoreAccess::PageRead(tx, m_file, s.page, q, k2)) != 0)
                return rc;
            const Node up(q, m_key);
            if (!up.Sound(Inner))
                return Damaged(m_file, "inner page expected");
            if (uint32_t(s.child) < up.Size()) {
                ++s.child;
                page = up.Child(uint32_t(s.child));
                if (up.Bad())
                    return Damaged(m_file, "entry outside its page");
                break;
            }
            path.pop_back();
        }
        if (path.empty())
            return 0;
        uint32_t leaf;
        if ((rc = DescendLeftmost(tx, page, path, leaf)) != 0)
            return rc;
        page = leaf;
        if (++guard > 0x1000000)
            return Damaged(m_file, "endless chain of pages");
    }
}

int IndexTree::Clear(Transaction* tx)
{
    FileHeader* h;
    int rc = StoreAccess::HeaderForWrite(tx, m_file, h);
    if (rc)
        return rc;
    h->root = 0;
    h->height = 0;
    h->count = 1;
    h->freeHead = -1;
    h->live = 0;
    h->keyLength = m_key;
    h->pageLayout = PageLayout;
    return 0;
}

int IndexTree::BulkLoad(Transaction* tx, const std::vector<uint8_t>& sorted)
{
    const size_t n = sorted.size() / m_entry;
    if (n == 0)
        return SetRoot(tx, 0, 0);
    struct Built {
        uint32_t page;
        const uint8_t* first;   // the first entry below it (whole)
    };
    std::vector<Built> level;
    uint8_t entry[MaxStored];
    // Fills node p with entries from at on (entry i's stored form by encode) while they keep
    // within the load budget, at least one.
    auto fill = [&](uint8_t* p, size_t& at, size_t end, const auto& encode) {
        for (uint32_t used = 0, count = 0; at < end; ++at, ++count) {
            const uint32_t size = encode(at, entry);
            if (count > 0 && used + size + 2 > LoadBudget)
                break;
            Place(p, m_key, count, entry, size);
            used += size + 2;
        }
    };
    auto leafEntry = [&](size_t i, uint8_t* out) { return Encode(sorted.data() + i * m_entry, m_key, false, 0, out); };
    int rc;
    for (size_t at = 0; at < n;) {
        uint32_t page;
        uint8_t* p;
        if ((rc = StoreAccess::AllocPage(tx, m_file, page)) != 0 ||
            (rc = StoreAccess::PageWrite(tx, m_file, page, p)) != 0)
            return rc;
        Build(p, Leaf, 0, nullptr, 0);
        level.push_back({page, sorted.data() + at * m_entry});
        fill(p, at, n, leafEntry);
    }
    uint32_t height = 1;
    while (level.size() > 1) {
        std::vector<Built> up;
        auto innerEntry = [&](size_t i, uint8_t* out) {
            return Encode(level[i].first, m_key, true, level[i].page, out);
        };
        for (size_t at = 0; at < level.size();) {
            if (at + 1 == level.size() && !up.empty()) {
                // A lone last child joins the previous node when there is room.
                uint8_t* prev;
                if ((rc = StoreAccess::PageWrite(tx, m_file, up.back().page, prev)) != 0)
                    return rc;
                if (Place(prev, m_key, Count(prev), entry, innerEntry(at, entry)))
                    break;
            }
            uint32_t page;
            uint8_t* p;
            if ((rc = StoreAccess::AllocPage(tx, m_file, page)) != 0 ||
                (rc = StoreAccess::PageWrite(tx, m_file, page, p)) != 0)
                return rc;
            Build(p, Inner, level[at].page, nullptr, 0);
            up.push_back({page, level[at].first});
            ++at;
            fill(p, at, level.size(), innerEntry);
        }
        level.swap(up);
        ++height;
    }
    return SetRoot(tx, level[0].page, height);
}

int IndexTree::Check(Transaction* tx, uint64_t& entries)
{
    entries = 0;
    uint32_t root, height;
    int rc = Root(tx, root, height);
    if (rc || root == 0)
        return rc;
    // Depth-first with the bounds each subtree must keep.
    struct Item {
        uint32_t page;
        uint32_t depth;
        std::vector<uint8_t> low, high;
    };
    std::vector<Item> stack;
    stack.push_back({root, 1, {}, {}});
    uint64_t visited = 0;
    std::vector<uint8_t> previous(m_entry), current(m_entry);
    while (!stack.empty()) {
        Item it = std::move(stack.back());
        stack.pop_back();
        if (++visited > 0x1000000)
            return Damaged(m_file, "too many pages");
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, it.page, p, keep)) != 0)
            return rc;
        const bool leaf = it.depth == height;
        const Node node(p, m_key);
        const uint32_t count = node.Size();
        if (!node.Sound(leaf ? Leaf : Inner) || (leaf && count == 0))
            return Damaged(m_file, "page of the wrong kind or count");
        // The entries and the unused bytes fill the area exactly, without overlapping.
        const uint32_t tail = TailOf(p[0]);
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        uint32_t bytes = Unused(p);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = node.At(i);
            const uint32_t len = Get16(e);
            if (len > 0 && e[2 + len - 1] == 0)
                return Damaged(m_file, "key stored with trailing zeros");
            spans.push_back({Slot(p, i), StoredSize(e, tail)});
            bytes += StoredSize(e, tail);
        }
        if (node.Bad() || bytes != PageSize - AreaStart(p))
            return Damaged(m_file, "entries outside their area");
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            if (spans[i - 1].first + spans[i - 1].second > spans[i].first)
                return Damaged(m_file, "entries overlap");
        for (uint32_t i = 0; i < count; ++i) {
            Expand(node.At(i), m_key, current.data());
            if (i > 0 && std::memcmp(previous.data(), current.data(), m_entry) >= 0)
                return Damaged(m_file, "entries out of order");
            if (!it.low.empty() && std::memcmp(current.data(), it.low.data(), m_entry) < 0)
                return Damaged(m_file, "entry below its subtree");
            if (!it.high.empty() && std::memcmp(current.data(), it.high.data(), m_entry) >= 0)
                return Damaged(m_file, "entry above its subtree");
            previous.swap(current);
        }
        if (leaf) {
            entries += count;
            continue;
        }
        for (uint32_t c = 0; c <= count; ++c) {
            Item child;
            child.page = node.Child(c);
            child.depth = it.depth + 1;
            if (c == 0) {
                child.low = it.low;
            } else {
                child.low.resize(m_entry);
                Expand(node.At(c - 1), m_key, child.low.data());
            }
            if (c == count) {
                child.high = it.high;
            } else {
                child.high.resize(m_entry);
                Expand(node.At(c), m_key, child.high.data());
            }
            if (child.page == 0)
                return Damaged(m_file, "child page 0");
            stack.push_back(std::move(child));
        }
    }
    return 0;
}
