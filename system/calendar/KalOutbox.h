#pragma once
// KalOutbox: the outbox of the calendar data, the mails that wait for the worker's send run.
//
// Tables (KalSchema.h): OutboxMailTable (21) holds one row per mail: mail id (1), subject (2),
// recipient's address (3), state (4: 0 waiting, 100 taken by a send run) and the attachment's
// file name (5). The body and the attachment text are cut into pieces of at most PieceLength
// bytes, one row each in OutboxBodyTable (22) and OutboxAttachmentTable (23): mail id (1), the
// piece's number from 0 (2) and its text (3). A reader joins the pieces of a mail in the order
// of its selection by mail id, which is the order of the piece numbers; the pieces are joined
// without separators. An empty body or attachment has no rows.
//
// Limits: subject and address at most 200 bytes, attachment name at most 100; no text may hold
// a 0 byte (the store keeps texts up to their first 0), and subject, address and attachment
// name no carriage return or line feed (they become header lines of the sent mail). Queue
// refuses such a mail.
#include <cstdint>
#include <string>
#include <vector>

class FileSet;

struct KalOutboxMail {
    std::string subject;
    std::string recipient;
    std::string attachmentName;
    std::string body;
    std::string attachment;
    int32_t state = 0;
};

class KalOutbox {
public:
    static constexpr size_t PieceLength = 200;
    static constexpr size_t SubjectLength = 200;
    static constexpr size_t RecipientLength = 200;
    static constexpr size_t AttachmentNameLength = 100;
    static constexpr int StateWaiting = 0;
    static constexpr int StateTaken = 100;
    // A mail the send runs gave up on (the worker logs it): kept, never sent automatically.
    static constexpr int StateGivenUp = 200;

    // Stores the mail in state 0 under a new mail id (the counter "NextId21") in one changing
    // transaction (joined with the caller's). 0 with the id in mailId, else an error code with
    // the error in the slot (nothing stored unless the caller's transaction holds the rows).
    static int Queue(FileSet* fs, const KalOutboxMail& mail, int32_t* mailId);
    // The ids of every mail in the outbox, ascending.
    static int List(FileSet* fs, std::vector<int32_t>& ids);
    // The mail of that id as the send run assembles it; -1 when there is none.
    static int Read(FileSet* fs, int32_t mailId, KalOutboxMail& mail);

    // The send run's steps, each one changing transaction (joined with the caller's):
    // Take sets every mail in state 0 to 100 and gives their ids, ascending; SetState sets one
    // mail's state; Remove deletes a mail with its body and attachment rows (nothing to do for
    // an id that is not there); ReturnTaken sets every mail in state 100 back to 0 (the rows a
    // run left when it died) and gives their number in `count`. 0 or an error code.
    static int Take(FileSet* fs, std::vector<int32_t>& ids);
    static int SetState(FileSet* fs, int32_t mailId, int32_t state);
    static int Remove(FileSet* fs, int32_t mailId);
    static int ReturnTaken(FileSet* fs, int* count);
    // Cuts a text into the pieces stored for it.
    static std::vector<std::string> Pieces(const std::string& text);
};
