// The platform seams of the mail exchanger where there is no Simple MAPI and no other user to
// become (see MailMapi.h).
#include "MailMapi.h"

namespace {

class SameUser : public MailAsUser {
public:
    bool Logon(const char*, const char*, const char*, std::string&) override { return true; }
    bool Begin(std::string&) override { return true; }
    void End() override {}
};

}   // namespace

std::unique_ptr<MailMapi> MailMapi::Platform()
{
    return nullptr;
}

std::unique_ptr<MailAsUser> MailAsUser::Platform(bool runsAsService)
{
    (void)runsAsService;
    return std::make_unique<SameUser>();
}
