#pragma once
// MailMessage and MailAttachment: one mail as SmtpClient::Send sends it: a sender, one to
// three recipients (an empty text is no recipient), a subject, a body and an attachment, or
// none; further attachments follow the first one in the same mail. Both copy their texts; the attachment's data is not copied and must outlive the
// send.
#include <cstddef>
#include <string>
#include <vector>

struct MailAttachment {
    MailAttachment(std::string name, std::string fileName, const void* data, size_t size)
        : name(std::move(name)), fileName(std::move(fileName)), data(data), size(size)
    {
    }
    std::string name;
    std::string fileName;
    const void* data;
    size_t size;
};

struct MailMessage {
    MailMessage(std::string sender, std::string first, std::string second, std::string third, std::string subject,
                std::string body, const MailAttachment* attachment)
        : sender(std::move(sender)), first(std::move(first)), second(std::move(second)), third(std::move(third)),
          subject(std::move(subject)), body(std::move(body)), attachment(attachment)
    {
    }
    std::string sender;
    std::string first;
    std::string second;
    std::string third;
    std::string subject;
    std::string body;
    const MailAttachment* attachment;                        // not owned; may be null
    std::vector<const MailAttachment*> furtherAttachments;   // not owned; only beside an attachment
};
