/*
 * Packs files and tables into one zlib stream spread over volume files, and unpacks such a stream
 * again. When writing, entries pass through Compress into a block buffer, and WriteVolume cuts the
 * full blocks into volumes, opening each one when bytes for it arrive. When reading, ReadVolume
 * hands out decompressed bytes and calls FillInput for more, which moves from volume to volume.
 * Both directions share one z_stream, one volume handle and one volume counter, so an object does
 * one of them at a time. Restored files and tables wait in pending lists until Extract commits or
 * discards them.
 */
#include "SichArchive.h"

#include "SichCallback.h"
#include "SichFileSystem.h"
#include "SichPath.h"
#include "SichTableRestore.h"
#include "SichTexts.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

using SichTexts::Format;

// Wraps the z_stream so that the header gets by with a forward declaration and zlib.h is needed in
// this file alone.
struct SichZStream {
    z_stream s;
};

namespace {
// The version of the zlib interface that the archives are written and read with.
const char* const ZlibInterface = "1.1.3";
// Restored files are written under this name beside their destination first.
const char* const RestoreSuffix = ".qs~";
// How many bytes may be handed out of the stream between two looks at the abort button.
const uint64_t AbortCheckBytes = 64 * 1024;
}   // namespace

SichArchive::SichArchive(SichCallback* callback) : m_callback(callback), m_z(new SichZStream())
{
    // Zeroed allocator pointers make zlib use its own allocation functions.
    std::memset(&m_z->s, 0, sizeof m_z->s);
}

SichArchive::~SichArchive()
{
    // Temporary files of a restore that was not committed go without a line in the dialog.
    DiscardPending(false);
    CleanUp();
}

void SichArchive::SetPath(const char* path)
{
    m_path = path ? path : "";
    // A longer path is cut without notice; a null path becomes an empty one.
    if (m_path.size() > SichPath::MaxStoredPath)
        m_path.resize(SichPath::MaxStoredPath);
}

void SichArchive::SetMessage(const std::string& text)
{
    m_message = text.size() > 399 ? text.substr(0, 399) : text;
}

void SichArchive::List(const std::string& text)
{
    if (m_callback)
        m_callback->AddLine(this, text.c_str());
}

// List alone shows a line; this also has the callback count a problem, while the caller goes on
// with its work.
void SichArchive::Problem(const std::string& text)
{
    List(text);
    if (m_callback)
        m_callback->NoteProblem();
    SetMessage(text);
}

// The two flags say which zlib state exists, so each is ended once and a second call does nothing.
// A volume still open is closed without the sync that CloseVolume does.
void SichArchive::CleanUp()
{
    if (m_inflateActive)
        inflateEnd(&m_z->s);
    if (m_deflateActive)
        deflateEnd(&m_z->s);
    m_inflateActive = m_deflateActive = false;
    if (m_volume) {
        fclose(m_volume);
        m_volume = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

int SichArchive::StartCompress()
{
    // Must come before the memset, which would otherwise wipe the pointers to a state zlib still
    // has allocated.
    CleanUp();
    std::memset(&m_z->s, 0, sizeof m_z->s);
    // zlib compares the version's first character and the structure size with its own and refuses
    // to start on a mismatch.
    if (deflateInit_(&m_z->s, Z_DEFAULT_COMPRESSION, ZlibInterface, int(sizeof(z_stream))) != Z_OK) {
        SetMessage(SichTexts::Get(15));
        return 0;
    }
    m_deflateActive = true;
    // The counter is the number of the next volume to open. No file is created here; WriteVolume
    // opens the first when the first block is due.
    m_volumeCounter = 1;
    m_inVolume = 0;
    m_compressed.assign(BlockSize, 0);
    m_z->s.next_out = m_compressed.data();
    m_z->s.avail_out = uInt(BlockSize);
    return 1;
}

// Feeds n bytes to deflate and writes out each block that fills up. On return all input is
// consumed, but compressed bytes may still sit in the block buffer or inside zlib until later
// calls or Finish push them out.
int SichArchive::Compress(const void* data, size_t n)
{
    if (m_callback && !m_callback->MayContinue(this)) {
        SetMessage(SichTexts::Get(25));
        return 0;
    }
    if (!m_deflateActive) {
        SetMessage(SichTexts::Get(34));
        return 0;
    }
    z_stream& s = m_z->s;
    // zlib's input pointer is not const, but deflate only reads through it.
    s.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    s.avail_in = uInt(n);
    for (;;) {
        int rc = deflate(&s, Z_NO_FLUSH);
        // Z_BUF_ERROR means merely that no progress was possible, for instance with no input left
        // and nothing to put out.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            SetMessage(SichTexts::Get(34));
            return 0;
        }
        // A full buffer may mean that deflate holds more output, so the loop goes round again even
        // when the input is used up. Returning here with no output room would leave the next call
        // nothing to write into.
        if (s.avail_out == 0) {
            if (!WriteVolume(m_compressed.data(), BlockSize))
                return 0;
            s.next_out = m_compressed.data();
            s.avail_out = uInt(BlockSize);
            continue;
        }
        if (s.avail_in == 0)
            return 1;
    }
}

// With written set, the data is synced to the disc before closing, and a failure of either step
// counts. The handle is closed and forgotten in both cases, and no open volume counts as success.
int SichArchive::CloseVolume(bool written)
{
    if (!m_volume)
        return 1;
    int rc = written ? SichFileSystem::Sync(m_volume) : 0;
    if (fclose(m_volume) != 0)
        rc = 1;
    m_volume = nullptr;
    return rc == 0 ? 1 : 0;
}

// Spreads n bytes over as many volumes as they need. The current volume stays open between calls,
// so that the next block continues it.
int SichArchive::WriteVolume(const uint8_t* bytes, size_t n)
{
    std::string drive = SichPath::Split(m_path).drive;
    while (n > 0) {
        if (!m_volume) {
            std::string name = SichPath::VolumeName(m_path, m_volumeCounter);
            // The same volume name is tried until it opens or the user declines the next disc.
            for (;;) {
                m_volume = SichFileSystem::Open(name, "wb");
                if (m_volume)
                    break;
                if (!m_callback || !m_callback->AskNextDisc(this, drive.c_str())) {
                    SetMessage(Format(21, {name}));
                    return 0;
                }
            }
            // Without a stdio buffer a full disc shows at once as a short fwrite count, which the
            // code below relies on to know how many bytes the volume really took.
            if (setvbuf(m_volume, nullptr, _IONBF, 0) != 0) {
                SetMessage(SichTexts::Get(22));
                return 0;
            }
            ++m_volumeCounter;
            m_inVolume = 0;
        }
        size_t chunk = n;
        // With a limit of 1000000, 900000 bytes in the volume and 200000 to write, the chunk is
        // 100000. The next round finds the volume full, gets a chunk of 0 and changes volumes for
        // the remaining 100000.
        if (m_limit && m_inVolume + n >= m_limit)
            chunk = m_inVolume < m_limit ? size_t(m_limit - m_inVolume) : 0;
        size_t written = chunk ? fwrite(bytes, 1, chunk, m_volume) : 0;
        // A short write means the disc is full, a chunk of 0 that the limit is reached. A volume
        // that is exactly full is closed here only when more bytes arrive, so no further disc is
        // asked for after the last byte.
        if (written < chunk || chunk == 0) {
            if (!CloseVolume(true)) {
                SetMessage(SichTexts::Get(23));
                return 0;
            }
            if (!m_callback || !m_callback->AskNextDisc(this, drive.c_str())) {
                SetMessage(SichTexts::Get(24));
                return 0;
            }
        }
        // Bytes that fitted before a short write count as stored, and the next volume continues
        // right behind them.
        m_inVolume += written;
        bytes += written;
        n -= written;
    }
    return 1;
}

// Appends the end entry, drains zlib and closes the last volume. On failure the deflate state
// stays open until CleanUp ends it.
int SichArchive::Finish()
{
    uint8_t end[SichEntryHeader::Size];
    SichEntryHeader::End().Encode(end);
    if (!Compress(end, sizeof end))
        return 0;
    z_stream& s = m_z->s;
    for (;;) {
        int rc = deflate(&s, Z_FINISH);
        // deflate has run out of output room, not reached its end: the buffer is written and
        // emptied, and Z_FINISH must be repeated until Z_STREAM_END.
        if (rc == Z_OK || rc == Z_BUF_ERROR) {
            size_t have = BlockSize - s.avail_out;
            if (have && !WriteVolume(m_compressed.data(), have))
                return 0;
            s.next_out = m_compressed.data();
            s.avail_out = uInt(BlockSize);
            continue;
        }
        if (rc != Z_STREAM_END) {
            SetMessage(SichTexts::Get(34));
            return 0;
        }
        // The last block is usually a partial one.
        size_t have = BlockSize - s.avail_out;
        if (have && !WriteVolume(m_compressed.data(), have))
            return 0;
        break;
    }
    deflateEnd(&s);
    // Cleared so that CleanUp does not end the same state again.
    m_deflateActive = false;
    if (!CloseVolume(true)) {
        SetMessage(SichTexts::Get(23));
        return 0;
    }
    return 1;
}

// Returns 0 where the run has to stop, and 1 also for a file that was left out with a listed
// problem. The refusals come before the header is compressed, so a file left out leaves no trace
// in the stream.
int SichArchive::AddFile(const char* path)
{
    std::string p = path ? path : "";
    FILE* f = SichFileSystem::Open(p, "rb");
    if (!f) {
        SetMessage(Format(16, {p}));
        return 0;
    }
    int64_t size = -1;
    if (SichFileSystem::Seek(f, 0, SEEK_END) != 0 || (size = SichFileSystem::Tell(f)) < 0) {
        fclose(f);
        SetMessage(Format(17, {p}));
        return 0;
    }
    if (p.size() > SichPath::MaxStoredPath) {
        fclose(f);
        Problem(Format(103, {p}));
        return 1;
    }
    // The header holds the length in 32 bits: 4294967295 bytes still fit, one more is refused.
    if (uint64_t(size) > 0xFFFFFFFFull) {
        fclose(f);
        Problem(Format(102, {p}));
        return 1;
    }
    if (m_callback && !m_callback->ShowFile(this, p.c_str())) {
        fclose(f);
        SetMessage(SichTexts::Get(18));
        return 0;
    }
    uint8_t header[SichEntryHeader::Size];
    // The length goes out ahead of the contents, so from here on exactly that many bytes must
    // follow, or the reader would take file contents for the next header.
    SichEntryHeader::File(p, uint32_t(size)).Encode(header);
    if (!Compress(header, sizeof header)) {
        fclose(f);
        return 0;
    }
    if (SichFileSystem::Seek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        SetMessage(Format(19, {p}));
        return 0;
    }
    // Exactly the bytes the header announced: a file that shrinks meanwhile is filled up with
    // zeros, one that grows is cut, so the stream stays whole either way.
    std::vector<uint8_t> buffer(BlockSize);
    uint64_t left = uint64_t(size);
    bool changed = false;
    while (left > 0) {
        size_t want = size_t(std::min<uint64_t>(left, BlockSize));
        // A file of 500000 bytes is read as 200000, 200000 and 100000. If it shrinks to 250000,
        // the second read yields 50000 and 150000 zeros are added; the third piece is all zeros
        // without another read.
        size_t got = changed ? 0 : fread(buffer.data(), 1, want, f);
        if (got < want && !changed) {
            // A short read with the error flag set stops the run; without it the file has become
            // shorter.
            if (ferror(f)) {
                fclose(f);
                SetMessage(Format(20, {p}));
                return 0;
            }
            changed = true;
        }
        if (got < want)
            std::memset(buffer.data() + got, 0, want - got);
        if (!Compress(buffer.data(), want)) {
            fclose(f);
            return 0;
        }
        left -= want;
    }
    // One byte beyond the announced length shows that the file has grown.
    if (!changed && fgetc(f) != EOF)
        changed = true;
    fclose(f);
    if (changed)
        Problem(Format(104, {p}));
    return 1;
}

int SichArchive::AddPattern(const char* pattern, int recursive)
{
    return AddPatternIn(pattern ? pattern : "", recursive != 0);
}

int SichArchive::AddPatternIn(const std::string& pattern, bool recursive)
{
    SichPathParts parts = SichPath::Split(pattern);
    std::string folder = parts.drive + parts.directory;
    std::string namePattern = parts.name + parts.extension;
    // The archive's own volumes are passed over: those in the archive's directory whose name
    // is the archive's with nothing or a volume number up to the counter behind it.
    SichPathParts own = SichPath::Split(m_path);
    // Made absolute so that a relative and a full spelling of the same directory compare equal.
    std::string ownFolder = SichFileSystem::Absolute(own.drive + own.directory);
    bool sameFolder = !m_path.empty() && SichPath::EqualPathNoCase(SichFileSystem::Absolute(folder), ownFolder);
    for (const SichFoundFile& found : SichFileSystem::Find(pattern)) {
        if (found.directory)
            continue;
        SichPathParts f = SichPath::Split(found.name);
        // dblog.log is passed over in whatever directory it turns up, in upper or lower case.
        if (SichPath::EqualNoCase(f.name, "dblog") && SichPath::EqualNoCase(f.extension, ".log"))
            continue;
        // The check needs the current counter, because more volumes may have been opened while
        // this pattern was being stored.
        if (sameFolder && m_deflateActive && SichPath::IsVolumeName(found.name, m_path, m_volumeCounter))
            continue;
        if (!AddFile((folder + found.name).c_str()))
            return 0;
    }
    if (!recursive)
        return 1;
    // Every directory is entered (not only those whose names match the pattern), with the
    // same name pattern; names beginning with a dot are passed over.
    char sep = folder.empty() ? SichFileSystem::Separator() : folder.back();
    // The folder's own kind of slash is kept; an empty folder, or one that does not end in a
    // slash, gets the platform's.
    if (sep != '\\' && sep != '/')
        sep = SichFileSystem::Separator();
    for (const SichFoundFile& found : SichFileSystem::Find(folder + "*")) {
        if (!found.directory || found.name.empty() || found.name[0] == '.')
            continue;
        // From data\*.txt the subdirectory old gives data\old\*.txt. A failure anywhere below ends
        // the whole walk.
        if (!AddPatternIn(folder + found.name + sep + namePattern, true))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Reading

int SichArchive::OpenReadVolume()
{
    if (m_volume) {
        fclose(m_volume);
        m_volume = nullptr;
    }
    std::string name = SichPath::VolumeName(m_path, m_volumeCounter);
    // Advanced once before the attempts, so that every retry asks for the same volume and the next
    // call for the following one.
    ++m_volumeCounter;
    for (;;) {
        m_volume = SichFileSystem::Open(name, "rb");
        if (m_volume)
            return 1;
        if (!m_callback || !m_callback->AskNextDisc(this, nullptr)) {
            SetMessage(Format(36, {name}));
            return 0;
        }
    }
}

// Delivers exactly n decompressed bytes or fails. The bytes between m_readPos and m_readEnd in
// m_data are handed out first; when they are gone, inflate refills the buffer from its start.
int SichArchive::ReadVolume(void* buffer, size_t n)
{
    // A header-sized request is checked too, so a user can stop at each entry even when the
    // entries are small.
    if (m_sinceAbortCheck >= AbortCheckBytes || n == SichEntryHeader::Size) {
        m_sinceAbortCheck = 0;
        if (m_callback && !m_callback->MayContinue(this)) {
            SetMessage(SichTexts::Get(33));
            return 0;
        }
    }
    m_sinceAbortCheck += n;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    z_stream& s = m_z->s;
    while (n > 0) {
        if (m_readPos < m_readEnd) {
            size_t take = std::min(n, m_readEnd - m_readPos);
            std::memcpy(out, m_data.data() + m_readPos, take);
            m_readPos += take;
            out += take;
            n -= take;
            continue;
        }
        if (!m_inflateActive) {
            SetMessage(SichTexts::Get(34));
            return 0;
        }
        s.next_out = m_data.data();
        s.avail_out = uInt(BlockSize);
        int rc = inflate(&s, Z_NO_FLUSH);
        // Output is used before the return code is judged: bytes may arrive together with
        // Z_STREAM_END or an error, and inflate reports that state again on the next call.
        size_t produced = BlockSize - s.avail_out;
        if (produced > 0) {
            m_readPos = 0;
            m_readEnd = produced;
            continue;
        }
        // On the very first call there is no input at all; inflate then returns Z_BUF_ERROR, which
        // leads to FillInput and the first volume.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || s.avail_in > 0) {
            // A damaged stream, or one that ended before its end entry (Z_STREAM_END).
            SetMessage(SichTexts::Get(34));
            return 0;
        }
        // No compressed input left: read on in this volume, then in the next ones.
        if (!FillInput())
            return 0;
    }
    return 1;
}

// Reads on in the open volume, and at its end opens the next. The loop passes over empty volumes.
// The caller must have used up the old input, as the buffer is overwritten.
int SichArchive::FillInput()
{
    z_stream& s = m_z->s;
    for (;;) {
        size_t got = m_volume ? fread(m_compressed.data(), 1, BlockSize, m_volume) : 0;
        if (m_volume && ferror(m_volume)) {
            SetMessage(SichTexts::Get(35));
            return 0;
        }
        if (got > 0) {
            s.next_in = m_compressed.data();
            s.avail_in = uInt(got);
            return 1;
        }
        if (!OpenReadVolume())
            return 0;
        got = fread(m_compressed.data(), 1, BlockSize, m_volume);
        if (ferror(m_volume)) {
            SetMessage(SichTexts::Get(37));
            return 0;
        }
        if (got > 0) {
            s.next_in = m_compressed.data();
            s.avail_in = uInt(got);
            return 1;
        }
    }
}

int SichArchive::EndOfStream()
{
    // Whatever the stream holds behind the end entry is not read, but the stream must end
    // whole: its checksum covers every entry before.
    z_stream& s = m_z->s;
    // Decompressed bytes left behind the end entry are dropped.
    m_readPos = m_readEnd = 0;
    for (;;) {
        s.next_out = m_data.data();
        s.avail_out = uInt(BlockSize);
        int rc = inflate(&s, Z_NO_FLUSH);
        // inflate gives this code only after comparing the checksum at the stream's end. If it
        // already came with the last bytes in ReadVolume, it comes again here.
        if (rc == Z_STREAM_END)
            return 1;
        size_t produced = BlockSize - s.avail_out;
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (produced == 0 && s.avail_in > 0)) {
            SetMessage(SichTexts::Get(34));
            return 0;
        }
        if (produced == 0 && !FillInput())
            return 0;
    }
}

// The stream cannot be positioned, so skipped bytes are decompressed and thrown away.
int SichArchive::Skip(uint64_t n)
{
    uint8_t buffer[16384];
    while (n > 0) {
        size_t take = size_t(std::min<uint64_t>(n, sizeof buffer));
        if (!ReadVolume(buffer, take))
            return 0;
        n -= take;
    }
    return 1;
}

int SichArchive::Extract()
{
    // Nothing pending from an earlier call may be committed with this restore.
    DiscardPending();
    int ok = ExtractEntries();
    // A user who stops the restore keeps what was restored before (the stream's checksum is
    // not reached then); a stream found damaged or cut short leaves everything as it was.
    if (ok || (m_callback && m_callback->IsAborted()))
        CommitPending();
    else
        DiscardPending();
    return ok;
}

// Walks the entries until the end entry. Each branch must consume exactly h.length bytes, so that
// the next read starts at a header.
int SichArchive::ExtractEntries()
{
    CleanUp();
    std::memset(&m_z->s, 0, sizeof m_z->s);
    if (inflateInit_(&m_z->s, ZlibInterface, int(sizeof(z_stream))) != Z_OK) {
        SetMessage(SichTexts::Get(34));
        return 0;
    }
    m_inflateActive = true;
    m_volumeCounter = 1;
    m_readPos = m_readEnd = 0;
    m_sinceAbortCheck = 0;
    m_data.assign(BlockSize, 0);
    m_compressed.assign(BlockSize, 0);
    for (;;) {
        uint8_t raw[SichEntryHeader::Size];
        if (!ReadVolume(raw, sizeof raw))
            return 0;
        SichEntryHeader h;
        // Decode answers with a text, which is empty when the header is acceptable.
        if (!h.Decode(raw).empty()) {
            SetMessage(SichTexts::Get(32));
            return 0;
        }
        if (h.kind == SichEntryEnd) {
            if (!EndOfStream())
                return 0;
            inflateEnd(&m_z->s);
            m_inflateActive = false;
            if (m_volume) {
                fclose(m_volume);
                m_volume = nullptr;
            }
            return 1;
        }
        if (h.kind == SichEntryFile) {
            // A copy, so that the callback's destination stays apart from the stored path in the
            // header.
            std::string destination = h.path;
            // Without a callback nothing is selected, and each entry is skipped.
            if (m_callback && m_callback->FilterFile(this, destination)) {
                if (!RestoreFile(h, destination))
                    return 0;
            } else if (!Skip(h.length)) {
                return 0;
            }
            continue;
        }
        // A table.
        if (m_callback && m_callback->FilterTable(this, h.fileset, h.table)) {
            auto restore = std::make_unique<SichTableRestore>(this);
            if (!restore->Run(h))
                return 0;
            if (restore->IsStaged()) {
                // A later entry of the same table wins, as its file replaced the earlier one.
                std::erase_if(m_pendingTables, [&](const std::unique_ptr<SichTableRestore>& p) {
                    return p->GetFileset() == h.fileset && p->GetTable() == h.table;
                });
                m_pendingTables.push_back(std::move(restore));
            }
        } else if (!Skip(h.length)) {
            return 0;
        }
    }
}

// Writes the entry to a temporary file and notes it as pending. Returns 0 only when the stream
// cannot be read; trouble with the output file is listed, the entry's remaining bytes are still
// consumed, and the result is 1.
int SichArchive::RestoreFile(const SichEntryHeader& h, const std::string& destination)
{
    // The destination's directories, level by level from the top (the root itself not).
    SichPathParts parts = SichPath::Split(destination);
    for (size_t i = 0; i < parts.directory.size(); ++i) {
        char c = parts.directory[i];
        if (c != '\\' && c != '/')
            continue;
        bool rootOnly = true;
        for (size_t k = 0; k < i; ++k)
            if (parts.directory[k] != '\\' && parts.directory[k] != '/')
                rootOnly = false;
        if (!rootOnly)
            SichFileSystem::MakeDirectory(parts.drive + parts.directory.substr(0, i + 1));
    }
    std::string temporary = destination + RestoreSuffix;
    FILE* out = SichFileSystem::Open(temporary, "wb");
    if (!out) {
        List(SichTexts::Get(29));
        if (m_callback)
            m_callback->NoteProblem();
        return Skip(h.length);
    }
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t left = h.length;
    while (left > 0) {
        size_t take = size_t(std::min<uint64_t>(left, buffer.size()));
        if (!ReadVolume(buffer.data(), take)) {
            if (out) {
                fclose(out);
                SichFileSystem::Remove(temporary);
            }
            return 0;
        }
        left -= take;
        // After a failed write out is null, and the loop goes on reading only to reach the next
        // header.
        if (out && fwrite(buffer.data(), 1, take, out) != take) {
            List(SichTexts::Get(30));
            if (m_callback)
                m_callback->NoteProblem();
            fclose(out);
            out = nullptr;
            SichFileSystem::Remove(temporary);
        }
    }
    if (!out)
        return 1;
    // Closing flushes the stdio buffer, so a full disc may show only here.
    if (fclose(out) != 0) {
        List(SichTexts::Get(31));
        if (m_callback)
            m_callback->NoteProblem();
        SichFileSystem::Remove(temporary);
        return 1;
    }
    // A later entry for the same destination wins: its bytes replaced the earlier ones.
    std::erase_if(m_pendingFiles, [&](const PendingFile& p) { return p.temporary == temporary; });
    // Listed only when completely written and closed, as CommitPending renames whatever it finds
    // here.
    m_pendingFiles.push_back({temporary, destination});
    return 1;
}

void SichArchive::CommitPending()
{
    for (const PendingFile& p : m_pendingFiles) {
        // One failed rename loses that file alone; the others are still put in place.
        if (SichFileSystem::Rename(p.temporary, p.destination) != 0) {
            SichFileSystem::Remove(p.temporary);
            Problem(Format(111, {p.destination}));
        }
    }
    // Emptied so that a later DiscardPending finds nothing to remove.
    m_pendingFiles.clear();
    for (auto& table : m_pendingTables)
        table->Commit();
    m_pendingTables.clear();
}

void SichArchive::DiscardPending(bool tell)
{
    // The line appears only when something is really being thrown away.
    if (tell && (!m_pendingFiles.empty() || !m_pendingTables.empty()))
        List(SichTexts::Get(114));
    for (const PendingFile& p : m_pendingFiles)
        SichFileSystem::Remove(p.temporary);
    m_pendingFiles.clear();
    m_pendingTables.clear();   // each removes its new file
}
