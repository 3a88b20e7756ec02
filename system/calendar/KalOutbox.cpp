// KalOutbox: the outbox rows of the calendar data (see KalOutbox.h).
#include "KalOutbox.h"

#include "FileManager.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraKalender.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Stores outgoing mails as rows and moves them through the states of a send run. A mail is one row
// in the mail table plus numbered text pieces in two further tables, tied together by the mail id.
// Queue checks a mail, writes its pieces and then its row; Take marks the waiting mails and hands
// out their ids, Read puts a mail together again, and SetState or Remove settles it. ReturnTaken
// makes taken mails wait again. The database work runs inside a KalTransaction, and changes count
// only once its Commit has returned 0.
enum : short { MailId = 1, Subject = 2, Recipient = 3, State = 4, AttachmentName = 5 };
// The body table and the attachment table share these field numbers, which is why one set of piece
// helpers serves both with only the table number differing.
enum : short { PieceMailId = 1, PieceNumber = 2, PieceText = 3 };
// Selects the counter that NextId draws mail ids from. Ids from another sequence could meet a
// stored mail, and Queue would then write over that row, because it does not test IsNew.
constexpr int MailCounterKind = 21;

// Searches the whole counted length, so a 0 byte in the middle is found; a C string search would
// stop there and miss it.
int HasZero(const std::string& s)
{
    return std::memchr(s.data(), 0, s.size()) != nullptr;
}

// A line break would end the header line it is sent in and start another one.
int HasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

// Writes piece i under the key (id, i), counting from 0. An empty text gives no pieces, so nothing
// is written and the result is 0. A failure midway leaves the earlier pieces written, so the
// caller must hold a transaction and not commit it.
int WritePieces(FileSet* fs, long table, int32_t id, const std::string& text)
{
    const std::vector<std::string> pieces = KalOutbox::Pieces(text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        KalKey k;
        k.Long(id).Long(int32_t(i));
        KalRow r = KalRow::ByKey(fs, table, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::WriteFailed);
        r.SetText(PieceText, pieces[i]);
        int rc = r.Save();
        if (rc)
            return rc;
    }
    return 0;
}

int ReadPieces(FileSet* fs, long table, int32_t id, std::string& text)
{
    text.clear();
    // The condition stays owned here and is declared before the selection, so it outlives the
    // selection that was given a pointer to it.
    std::unique_ptr<TBed> cond(new TBed(PieceMailId, TBed::Equal, long(id)));
    KalSelect sel(fs, table, cond.get());
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    std::vector<std::pair<int32_t, std::string>> pieces;
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        if (!r.IsNew())
            pieces.emplace_back(r.Long(PieceNumber), r.Text(PieceText));
    }
    // Joining depends on the piece number, not on the order in which the selection yields rows:
    // pieces read as 2, 0, 1 are joined as 0, 1, 2.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& p : pieces)
        text += p.second;
    return 0;
}

}   // namespace

std::vector<std::string> KalOutbox::Pieces(const std::string& text)
{
    std::vector<std::string> pieces;
    // Steps in bytes: a text of 450 bytes gives pieces at 0, 200 and 400 with lengths 200, 200 and
    // 50, as substr shortens the last one. A text of exactly 400 bytes gives two pieces and no
    // empty third. A multi-byte character may be split across two pieces and is whole again only
    // after joining.
    for (size_t at = 0; at < text.size(); at += PieceLength)
        pieces.push_back(text.substr(at, PieceLength));
    return pieces;
}

int KalOutbox::Queue(FileSet* fs, const KalOutboxMail& mail, int32_t* mailId)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the outbox");
    // The limits count bytes, not characters, and are inclusive: a subject of 200 bytes passes,
    // one of 201 is refused.
    if (mail.subject.size() > SubjectLength || mail.recipient.size() > RecipientLength ||
        mail.attachmentName.size() > AttachmentNameLength)
        return KalFail(FileManagerError::InvalidArgument,
                       "an outbox mail's subject, address or attachment name is too long");
    if (mail.recipient.empty())
        return KalFail(FileManagerError::InvalidArgument, "an outbox mail needs a recipient");
    // Body and attachment are left out of this test because they may run over several lines.
    if (HasLineBreak(mail.subject) || HasLineBreak(mail.recipient) || HasLineBreak(mail.attachmentName))
        return KalFail(FileManagerError::InvalidArgument,
                       "an outbox mail's subject, address or attachment name holds a line break");
    if (HasZero(mail.subject) || HasZero(mail.recipient) || HasZero(mail.attachmentName) || HasZero(mail.body) ||
        HasZero(mail.attachment))
        return KalFail(FileManagerError::InvalidArgument, "an outbox mail's text holds a 0 byte");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    // The pieces need the id as the first part of their key, so it is drawn before anything is
    // written. Zero or a negative value counts as a failure.
    const int32_t id = OmbraKalender::NextId(fs, MailCounterKind);
    if (id <= 0)
        return KalErrorCode(FileManagerError::WriteFailed);
    int rc = WritePieces(fs, KalTable::OutboxBody, id, mail.body);
    if (rc == 0)
        rc = WritePieces(fs, KalTable::OutboxAttachment, id, mail.attachment);
    if (rc)
        return rc;
    {
        // The mail row last: a send run that selects it finds its pieces complete.
        KalKey k;
        k.Long(id);
        KalRow r = KalRow::ByKey(fs, KalTable::OutboxMail, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::WriteFailed);
        r.SetText(Subject, mail.subject);
        r.SetText(Recipient, mail.recipient);
        r.Set(State, StateWaiting);
        r.SetText(AttachmentName, mail.attachmentName);
        if ((rc = r.Save()) != 0)
            return rc;
    }
    if ((rc = tx.Commit()) != 0)
        return rc;
    // Set only after the commit succeeded, so on an error the caller's variable keeps its old
    // value. The pointer may be null.
    if (mailId)
        *mailId = id;
    return 0;
}

int KalOutbox::List(FileSet* fs, std::vector<int32_t>& ids)
{
    ids.clear();
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the outbox");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalSelect sel(fs, KalTable::OutboxMail, nullptr);
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        if (!r.IsNew())
            ids.push_back(r.Long(MailId));
    }
    std::sort(ids.begin(), ids.end());
    return tx.Commit();
}

int KalOutbox::Read(FileSet* fs, int32_t mailId, KalOutboxMail& mail)
{
    // Emptied first, so a missing mail leaves no text of an earlier read behind. After an error
    // the mail may be partly filled; use it only when the result is 0.
    mail = KalOutboxMail();
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the outbox");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    {
        KalKey k;
        k.Long(mailId);
        KalRow r = KalRow::ByKey(fs, KalTable::OutboxMail, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        // ByKey also yields a row object for a key that is not stored, and IsNew tells the two
        // apart.
        if (r.IsNew())
            return -1;
        mail.subject = r.Text(Subject);
        mail.recipient = r.Text(Recipient);
        mail.state = r.Long(State);
        mail.attachmentName = r.Text(AttachmentName);
    }
    int rc = ReadPieces(fs, KalTable::OutboxBody, mailId, mail.body);
    if (rc == 0)
        rc = ReadPieces(fs, KalTable::OutboxAttachment, mailId, mail.attachment);
    if (rc)
        return rc;
    return tx.Commit();
}

namespace {

// Sets the state of every mail in state `from` to `to`; their ids into ids when given.
int MoveStates(FileSet* fs, int32_t from, int32_t to, std::vector<int32_t>* ids, int* count)
{
    // Both results are reset before any check, so a failed call does not leave values of an
    // earlier one. They grow row by row before the commit and hold good only when the result is 0.
    if (ids)
        ids->clear();
    if (count)
        *count = 0;
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the outbox");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    std::unique_ptr<TBed> cond(new TBed(State, TBed::Equal, long(from)));
    KalSelect sel(fs, KalTable::OutboxMail, cond.get());
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        // Tests the state again on the row itself, so a row that no longer stands in the old state
        // is neither changed nor reported.
        if (r.IsNew() || r.Long(State) != from)
            continue;
        r.Set(State, to);
        const int rc = r.Save();
        if (rc)
            return rc;
        if (ids)
            ids->push_back(r.Long(MailId));
        if (count)
            ++*count;
    }
    if (ids)
        std::sort(ids->begin(), ids->end());
    return tx.Commit();
}

// Deletes whatever the selection by mail id finds, without relying on unbroken piece numbers. A
// mail with an empty text has no rows here, which gives 0.
int RemovePieces(FileSet* fs, long table, int32_t id)
{
    std::unique_ptr<TBed> cond(new TBed(PieceMailId, TBed::Equal, long(id)));
    KalSelect sel(fs, table, cond.get());
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        const int rc = r.Delete();
        if (rc)
            return rc;
    }
    return 0;
}

}   // namespace

int KalOutbox::Take(FileSet* fs, std::vector<int32_t>& ids)
{
    return MoveStates(fs, StateWaiting, StateTaken, &ids, nullptr);
}

// Touches state 100 only, so mails given up on (200) stay as they are. It cannot tell an abandoned
// mail from one that a running send run still holds, so call it only while no run is at work.
int KalOutbox::ReturnTaken(FileSet* fs, int* count)
{
    return MoveStates(fs, StateTaken, StateWaiting, nullptr, count);
}

int KalOutbox::SetState(FileSet* fs, int32_t mailId, int32_t state)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the outbox");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalKey k;
    k.Long(mailId);
    KalRow r = KalRow::ByKey(fs, KalTable::OutboxMail, k.Data());
    if (!r)
        return KalErrorCode(FileManagerError::ReadFailed);
    // Without this test, saving would create a mail row for an unknown id with a state but no
    // recipient. The state value itself is stored unchecked.
    if (r.IsNew())
        return -1;
    r.Set(State, state);
    const int rc = r.Save();
    if (rc)
        return rc;
    return tx.Commit();
}

int KalOutbox::Remove(FileSet* fs, int32_t mailId)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the outbox");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    // Pieces and mail row go in one transaction, so a failure between the steps returns before the
    // commit.
    int rc = RemovePieces(fs, KalTable::OutboxBody, mailId);
    if (rc == 0)
        rc = RemovePieces(fs, KalTable::OutboxAttachment, mailId);
    if (rc)
        return rc;
    {
        KalKey k;
        k.Long(mailId);
        KalRow r = KalRow::ByKey(fs, KalTable::OutboxMail, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        if ((rc = r.Delete()) != 0)
            return rc;
    }
    return tx.Commit();
}
