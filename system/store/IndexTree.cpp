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

int Damaged(StoreFile* f, const char* what)
{
    FileManager::SetError(FileManagerError::Damaged, std::string("damaged index ") + f->path)->AddLine(what);
    return FileManagerError::Damaged;
}

uint16_t Count(const uint8_t* p) { return Get16(p + 2); }
void SetCount(uint8_t* p, uint32_t n) { Put16(p + 2, uint16_t(n)); }
} // namespace

IndexTree::IndexTree(StoreFile* file, uint32_t keyLength) : m_file(file), m_key(keyLength), m_entry(keyLength + 4)
{
    m_leafCapacity = (PageSize - NodeHead) / m_entry;
    m_innerCapacity = (PageSize - NodeHead) / (m_entry + 4);
}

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
    return 0;
}

namespace {
// Index of the first entry >= key (compared over n bytes) in a leaf.
uint32_t LowerBound(const uint8_t* node, uint32_t stride, uint32_t count, const uint8_t* key, uint32_t n)
{
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (std::memcmp(node + NodeHead + mid * stride, key, n) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
// Number of separators <= key (whole entries), i.e. the child to take.
uint32_t ChildFor(const uint8_t* node, uint32_t stride, uint32_t count, const uint8_t* key, uint32_t n)
{
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (std::memcmp(node + NodeHead + mid * stride, key, n) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
// Number of separators < key over n bytes (for the first entry that may reach the key).
uint32_t ChildForPrefix(const uint8_t* node, uint32_t stride, uint32_t count, const uint8_t* key, uint32_t n)
{
    return LowerBound(node, stride, count, key, n);
}
uint32_t ChildPage(const uint8_t* node, uint32_t stride, uint32_t entry, uint32_t index)
{
    if (index == 0)
        return Get32(node + 4);
    return Get32(node + NodeHead + (index - 1) * stride + entry);
}
} // namespace

// Down from the root to the leaf whose range holds the entry, noting each inner page passed
// and the child taken; leaf gets the leaf's page.
int IndexTree::DescendToLeaf(Transaction* tx, uint32_t root, uint32_t height, const uint8_t* entry, Path& path,
                             uint32_t& leaf)
{
    const uint32_t istride = m_entry + 4;
    uint32_t page = root;
    for (uint32_t level = 1; level < height; ++level) {
        const uint8_t* p;
        PagePtr keep;
        int rc = StoreAccess::PageRead(tx, m_file, page, p, keep);
        if (rc != 0)
            return rc;
        if (p[0] != Inner || Count(p) > m_innerCapacity)
            return Damaged(m_file, "inner page expected");
        uint32_t c = ChildFor(p, istride, Count(p), entry, m_entry);
        if (!path.push_back({page, int(c)}))
            return Damaged(m_file, "tree too high");
        page = ChildPage(p, istride, m_entry, c);
        if (page == 0)
            return Damaged(m_file, "child page 0");
    }
    leaf = page;
    return 0;
}

int IndexTree::Insert(Transaction* tx, const uint8_t* key, int32_t recno)
{
    struct Entry {
        uint8_t bytes[1024];
        uint8_t* data() { return bytes; }
    } entry;
    std::memcpy(entry.data(), key, m_key);
    EncodeRecno(recno, entry.data() + m_key);
    uint32_t root, height;
    int rc = Root(tx, root, height);
    if (rc)
        return rc;
    if (root == 0) {
        uint32_t page;
        uint8_t* p;
        if ((rc = StoreAccess::AllocPage(tx, m_file, page)) != 0 || (rc = StoreAccess::PageWrite(tx, m_file, page, p)) != 0)
            return rc;
        p[0] = Leaf;
        SetCount(p, 1);
        std::memcpy(p + NodeHead, entry.data(), m_entry);
        return SetRoot(tx, page, 1);
    }
    Path path;
    uint32_t page;
    if ((rc = DescendToLeaf(tx, root, height, entry.data(), path, page)) != 0)
        return rc;
    uint8_t* leaf;
    if ((rc = StoreAccess::PageWrite(tx, m_file, page, leaf)) != 0)
        return rc;
    uint32_t count = Count(leaf);
    if (leaf[0] != Leaf || count > m_leafCapacity)
        return Damaged(m_file, "leaf page expected");
    uint32_t pos = LowerBound(leaf, m_entry, count, entry.data(), m_entry);
    if (pos < count && std::memcmp(leaf + NodeHead + pos * m_entry, entry.data(), m_entry) == 0)
        return 0;
    if (count < m_leafCapacity) {
        uint8_t* at = leaf + NodeHead + pos * m_entry;
        std::memmove(at + m_entry, at, (count - pos) * m_entry);
        std::memcpy(at, entry.data(), m_entry);
        SetCount(leaf, count + 1);
        return 0;
    }
    // Split: entries appended at the end leave the left page full (ascending inserts fill
    // pages), others split in the middle.
    std::vector<uint8_t> all((count + 1) * m_entry);
    std::memcpy(all.data(), leaf + NodeHead, pos * m_entry);
    std::memcpy(all.data() + pos * m_entry, entry.data(), m_entry);
    std::memcpy(all.data() + (pos + 1) * m_entry, leaf + NodeHead + pos * m_entry, (count - pos) * m_entry);
    uint32_t leftCount = pos == count ? count : (count + 1) / 2;
    uint32_t rightCount = count + 1 - leftCount;
    uint32_t rightPage;
    if ((rc = StoreAccess::AllocPage(tx, m_file, rightPage)) != 0)
        return rc;
    // The left page may have moved in memory? No: pages of the transaction stay put.
    if ((rc = StoreAccess::PageWrite(tx, m_file, page, leaf)) != 0)
        return rc;
    uint8_t* right;
    if ((rc = StoreAccess::PageWrite(tx, m_file, rightPage, right)) != 0)
        return rc;
    std::memset(leaf + NodeHead, 0, PageSize - NodeHead);
    std::memcpy(leaf + NodeHead, all.data(), leftCount * m_entry);
    SetCount(leaf, leftCount);
    right[0] = Leaf;
    std::memcpy(right + NodeHead, all.data() + leftCount * m_entry, rightCount * m_entry);
    SetCount(right, rightCount);
    std::vector<uint8_t> separator(right + NodeHead, right + NodeHead + m_entry);
    return InsertIntoParent(tx, path, separator.data(), rightPage);
}

int IndexTree::InsertIntoParent(Transaction* tx, Path& path, const uint8_t* separator, uint32_t right)
{
    const uint32_t istride = m_entry + 4;
    std::vector<uint8_t> sep(separator, separator + m_entry);
    uint32_t child = right;
    int rc;
    while (!path.empty()) {
        Step s = path.back();
        path.pop_back();
        uint8_t* p;
        if ((rc = StoreAccess::PageWrite(tx, m_file, s.page, p)) != 0)
            return rc;
        uint32_t count = Count(p);
        uint32_t pos = uint32_t(s.child);   // the new separator follows the child that split
        if (count < m_innerCapacity) {
            uint8_t* at = p + NodeHead + pos * istride;
            std::memmove(at + istride, at, (count - pos) * istride);
            std::memcpy(at, sep.data(), m_entry);
            Put32(at + m_entry, child);
            SetCount(p, count + 1);
            return 0;
        }
        std::vector<uint8_t> all((count + 1) * istride);
        std::memcpy(all.data(), p + NodeHead, pos * istride);
        std::memcpy(all.data() + pos * istride, sep.data(), m_entry);
        Put32(all.data() + pos * istride + m_entry, child);
        std::memcpy(all.data() + (pos + 1) * istride, p + NodeHead + pos * istride, (count - pos) * istride);
        uint32_t total = count + 1;
        uint32_t mid = pos == count ? total - 1 : total / 2;   // the entry that moves up
        uint32_t newPage;
        if ((rc = StoreAccess::AllocPage(tx, m_file, newPage)) != 0)
            return rc;
        if ((rc = StoreAccess::PageWrite(tx, m_file, s.page, p)) != 0)
            return rc;
        uint8_t* q;
        if ((rc = StoreAccess::PageWrite(tx, m_file, newPage, q)) != 0)
            return rc;
        std::memset(p + NodeHead, 0, PageSize - NodeHead);
        std::memcpy(p + NodeHead, all.data(), mid * istride);
        SetCount(p, mid);
        q[0] = Inner;
        Put32(q + 4, Get32(all.data() + mid * istride + m_entry));
        std::memcpy(q + NodeHead, all.data() + (mid + 1) * istride, (total - mid - 1) * istride);
        SetCount(q, total - mid - 1);
        sep.assign(all.data() + mid * istride, all.data() + mid * istride + m_entry);
        child = newPage;
    }
    // The root split: a new root above.
    uint32_t root, height;
    if ((rc = Root(tx, root, height)) != 0)
        return rc;
    uint32_t newRoot;
    uint8_t* r;
    if ((rc = StoreAccess::AllocPage(tx, m_file, newRoot)) != 0 || (rc = StoreAccess::PageWrite(tx, m_file, newRoot, r)) != 0)
        return rc;
    r[0] = Inner;
    Put32(r + 4, root);
    std::memcpy(r + NodeHead, sep.data(), m_entry);
    Put32(r + NodeHead + m_entry, child);
    SetCount(r, 1);
    if (height + 1 > uint32_t(MaxHeight))
        return Damaged(m_file, "tree too high");
    return SetRoot(tx, newRoot, height + 1);
}

int IndexTree::Remove(Transaction* tx, const uint8_t* key, int32_t recno)
{
    struct Entry {
        uint8_t bytes[1024];
        uint8_t* data() { return bytes; }
    } entry;
    std::memcpy(entry.data(), key, m_key);
    EncodeRecno(recno, entry.data() + m_key);
    uint32_t root, height;
    int rc = Root(tx, root, height);
    if (rc)
        return rc;
    if (root == 0)
        return 1;
    Path path;
    uint32_t page;
    if ((rc = DescendToLeaf(tx, root, height, entry.data(), path, page)) != 0)
        return rc;
    const uint8_t* look;
    PagePtr keep;
    if ((rc = StoreAccess::PageRead(tx, m_file, page, look, keep)) != 0)
        return rc;
    uint32_t count = Count(look);
    if (look[0] != Leaf || count > m_leafCapacity)
        return Damaged(m_file, "leaf page expected");
    uint32_t pos = LowerBound(look, m_entry, count, entry.data(), m_entry);
    if (pos >= count || std::memcmp(look + NodeHead + pos * m_entry, entry.data(), m_entry) != 0)
        return 1;
    uint8_t* leaf;
    if ((rc = StoreAccess::PageWrite(tx, m_file, page, leaf)) != 0)
        return rc;
    uint8_t* at = leaf + NodeHead + pos * m_entry;
    std::memmove(at, at + m_entry, (count - pos - 1) * m_entry);
    std::memset(leaf + NodeHead + (count - 1) * m_entry, 0, m_entry);
    SetCount(leaf, count - 1);
    if (count - 1 > 0)
        return 0;
    // The leaf is empty: free it and take it out of its parent.
    if ((rc = StoreAccess::FreePage(tx, m_file, page)) != 0)
        return rc;
    if (path.empty())
        return SetRoot(tx, 0, 0);
    rc = RemoveChild(tx, path, path.size() - 1);
    return rc;
}

int IndexTree::RemoveChild(Transaction* tx, Path& path, size_t level)
{
    const uint32_t istride = m_entry + 4;
    Step s = path[level];
    uint8_t* p;
    int rc = StoreAccess::PageWrite(tx, m_file, s.page, p);
    if (rc)
        return rc;
    uint32_t count = Count(p);
    if (s.child == 0) {
        if (count == 0) {
            // No child left: this node goes too.
            if ((rc = StoreAccess::FreePage(tx, m_file, s.page)) != 0)
                return rc;
            if (level == 0)
                return SetRoot(tx, 0, 0);
            return RemoveChild(tx, path, level - 1);
        }
        Put32(p + 4, Get32(p + NodeHead + m_entry));
        std::memmove(p + NodeHead, p + NodeHead + istride, (count - 1) * istride);
    } else {
        uint8_t* at = p + NodeHead + (uint32_t(s.child) - 1) * istride;
        std::memmove(at, at + istride, (count - uint32_t(s.child)) * istride);
    }
    std::memset(p + NodeHead + (count - 1) * istride, 0, istride);
    SetCount(p, count - 1);
    if (level == 0 && count - 1 == 0) {
        // A root with one child hands the root over to it.
        uint32_t only = Get32(p + 4);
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
    uint32_t root, height;
    int rc = Root(tx, root, height);
    if (rc)
        return -rc;
    if (root == 0)
        return 0;
    if (n > m_entry)
        n = m_entry;
    const uint32_t istride = m_entry + 4;
    uint32_t page = root;
    // Whether every level took its last child: then no leaf follows the one reached.
    bool rightmost = true;
    for (uint32_t level = 1; level < height; ++level) {
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
            return -rc;
        uint32_t count = Count(p);
        if (p[0] != Inner || count > m_innerCapacity)
            return -Damaged(m_file, "inner page expected");
        const uint32_t c = ChildForPrefix(p, istride, count, prefix, n);
        rightmost = rightmost && c == count;
        page = ChildPage(p, istride, m_entry, c);
        if (page == 0)
            return -Damaged(m_file, "child page 0");
    }
    const uint8_t* p;
    PagePtr keep;
    if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
        return -rc;
    uint32_t count = Count(p);
    if (p[0] != Leaf || count > m_leafCapacity)
        return -Damaged(m_file, "leaf page expected");
    uint32_t i = LowerBound(p, m_entry, count, prefix, n);
    if (i < count) {
        const uint8_t* e = p + NodeHead + i * m_entry;
        if (std::memcmp(e, prefix, n) != 0)
            return 0;
        recno = DecodeRecno(e + m_key);
        return 1;
    }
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
        if (p[0] != Inner)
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
    const uint32_t istride = m_entry + 4;
    Path path;
    uint32_t page = root;
    for (uint32_t level = 1; level < height; ++level) {
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
            return rc;
        uint32_t count = Count(p);
        if (p[0] != Inner || count > m_innerCapacity)
            return Damaged(m_file, "inner page expected");
        uint32_t c = 0;
        if (low.bytes) {
            uint32_t n = std::min(low.length, m_entry);
            c = low.inclusive ? ChildForPrefix(p, istride, count, low.bytes, n) : ChildFor(p, istride, count, low.bytes, n);
        }
        if (!path.push_back({page, int(c)}))
            return Damaged(m_file, "tree too high");
        page = ChildPage(p, istride, m_entry, c);
        if (page == 0)
            return Damaged(m_file, "child page 0");
    }
    bool first = true;
    uint64_t guard = 0;
    for (;;) {
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, page, p, keep)) != 0)
            return rc;
        uint32_t count = Count(p);
        if (p[0] != Leaf || count > m_leafCapacity)
            return Damaged(m_file, "leaf page expected");
        uint32_t i = 0;
        if (first && low.bytes) {
            uint32_t n = std::min(low.length, m_entry);
            if (low.inclusive)
                i = LowerBound(p, m_entry, count, low.bytes, n);
            else
                while (i < count && std::memcmp(p + NodeHead + i * m_entry, low.bytes, n) <= 0)
                    ++i;
        }
        first = false;
        for (; i < count; ++i) {
            const uint8_t* e = p + NodeHead + i * m_entry;
            if (high.bytes) {
                int c = std::memcmp(e, high.bytes, std::min(high.length, m_entry));
                if (c > 0 || (c == 0 && !high.inclusive))
                    return 0;
            }
            if (!visit(e, DecodeRecno(e + m_key)))
                return 0;
        }
        // Next leaf: climb until a node has a child further right.
        while (!path.empty()) {
            Step& s = path.back();
            const uint8_t* q;
            PagePtr k2;
            if ((rc = StoreAccess::PageRead(tx, m_file, s.page, q, k2)) != 0)
                return rc;
            if (uint32_t(s.child) < Count(q)) {
                ++s.child;
                page = ChildPage(q, istride, m_entry, uint32_t(s.child));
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
    return 0;
}

int IndexTree::BulkLoad(Transaction* tx, const std::vector<uint8_t>& sorted)
{
    size_t n = sorted.size() / m_entry;
    if (n == 0)
        return SetRoot(tx, 0, 0);
    const uint32_t istride = m_entry + 4;
    // Leaves filled to nine tenths, so that the next inserts need not split at once.
    uint32_t perLeaf = std::max<uint32_t>(1, m_leafCapacity * 9 / 10);
    struct Node {
        uint32_t page;
        const uint8_t* first;   // the first entry below it
    };
    std::vector<Node> level;
    int rc;
    for (size_t at = 0; at < n; at += perLeaf) {
        uint32_t take = uint32_t(std::min<size_t>(perLeaf, n - at));
        uint32_t page;
        uint8_t* p;
        if ((rc = StoreAccess::AllocPage(tx, m_file, page)) != 0 || (rc = StoreAccess::PageWrite(tx, m_file, page, p)) != 0)
            return rc;
        p[0] = Leaf;
        SetCount(p, take);
        std::memcpy(p + NodeHead, sorted.data() + at * m_entry, size_t(take) * m_entry);
        level.push_back({page, sorted.data() + at * m_entry});
    }
    uint32_t height = 1;
    uint32_t perInner = std::max<uint32_t>(2, m_innerCapacity * 9 / 10 + 1);   // children per node
    while (level.size() > 1) {
        std::vector<Node> up;
        for (size_t at = 0; at < level.size(); at += perInner) {
            size_t take = std::min<size_t>(perInner, level.size() - at);
            if (take == 1 && !up.empty()) {
                // A lone last child joins the previous node when there is room.
                uint8_t* prev;
                if ((rc = StoreAccess::PageWrite(tx, m_file, up.back().page, prev)) != 0)
                    return rc;
                uint32_t c = Count(prev);
                if (c < m_innerCapacity) {
                    std::memcpy(prev + NodeHead + c * istride, level[at].first, m_entry);
                    Put32(prev + NodeHead + c * istride + m_entry, level[at].page);
                    SetCount(prev, c + 1);
                    continue;
                }
            }
            uint32_t page;
            uint8_t* p;
            if ((rc = StoreAccess::AllocPage(tx, m_file, page)) != 0 || (rc = StoreAccess::PageWrite(tx, m_file, page, p)) != 0)
                return rc;
            p[0] = Inner;
            Put32(p + 4, level[at].page);
            for (size_t k = 1; k < take; ++k) {
                std::memcpy(p + NodeHead + (k - 1) * istride, level[at + k].first, m_entry);
                Put32(p + NodeHead + (k - 1) * istride + m_entry, level[at + k].page);
            }
            SetCount(p, uint32_t(take - 1));
            up.push_back({page, level[at].first});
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
    const uint32_t istride = m_entry + 4;
    // Depth-first with the bounds each subtree must keep.
    struct Item {
        uint32_t page;
        uint32_t depth;
        std::vector<uint8_t> low, high;
    };
    std::vector<Item> stack;
    stack.push_back({root, 1, {}, {}});
    uint64_t visited = 0;
    while (!stack.empty()) {
        Item it = std::move(stack.back());
        stack.pop_back();
        if (++visited > 0x1000000)
            return Damaged(m_file, "too many pages");
        const uint8_t* p;
        PagePtr keep;
        if ((rc = StoreAccess::PageRead(tx, m_file, it.page, p, keep)) != 0)
            return rc;
        uint32_t count = Count(p);
        bool leaf = it.depth == height;
        if (p[0] != (leaf ? Leaf : Inner) || count > (leaf ? m_leafCapacity : m_innerCapacity) || (leaf && count == 0))
            return Damaged(m_file, "page of the wrong kind or count");
        uint32_t stride = leaf ? m_entry : istride;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = p + NodeHead + i * stride;
            if (i > 0 && std::memcmp(e - stride, e, m_entry) >= 0)
                return Damaged(m_file, "entries out of order");
            if (!it.low.empty() && std::memcmp(e, it.low.data(), m_entry) < 0)
                return Damaged(m_file, "entry below its subtree");
            if (!it.high.empty() && std::memcmp(e, it.high.data(), m_entry) >= 0)
                return Damaged(m_file, "entry above its subtree");
        }
        if (leaf) {
            entries += count;
            continue;
        }
        for (uint32_t c = 0; c <= count; ++c) {
            Item child;
            child.page = ChildPage(p, istride, m_entry, c);
            child.depth = it.depth + 1;
            child.low = c == 0 ? it.low : std::vector<uint8_t>(p + NodeHead + (c - 1) * istride, p + NodeHead + (c - 1) * istride + m_entry);
            child.high = c == count ? it.high : std::vector<uint8_t>(p + NodeHead + c * istride, p + NodeHead + c * istride + m_entry);
            if (child.page == 0)
                return Damaged(m_file, "child page 0");
            stack.push_back(std::move(child));
        }
    }
    return 0;
}
