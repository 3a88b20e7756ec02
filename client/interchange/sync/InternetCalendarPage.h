#pragma once
// Page 198 of the partner wizard: the connection to the other installation's worker over
// HTTP or HTTPS (InternetCalendar). The Windows page (InternetCalendarPage_win32.cpp, template
// in win/InternetCalendarPage.rc) shows these texts and calls InternetPageLoad and
// InternetPageStore; both are portable, so the page's behaviour is tested without windows.
//
//   edit 1046 (at most 99 characters)     the address with an optional ":" and port
//   check box 1120 "Use SSL encryption", check box 1121 "Check Server certificate"
//   combo 1026 (editable, sorted)         minimum encryption strength: 0 40 56 80 128 168
//   combo 1027 (editable, sorted)         minimum key exchange: 0 512 768 1024 2048
// The check box 1121 and both combos are enabled only while 1120 is ticked (the page sends
// itself the message 2023 after loading and on every click of 1120); their values are stored
// all the same.
//
// Load: a new partner (field 6 empty) starts with both boxes ticked, 128 and 1024. A stored
// string with "#" puts the text before the first "#" into the edit and reads the rest with
// the connection string's rules (ParseInternetConnection); a stored string without "#" is all
// address, with TLS and the check off (what such a string means when a run opens it).
// Store: field 6 receives the connection string (InternetConnectionString); the connection is
// tried with it at once (Close, Open). On failure Open's text is shown as a note (caption
// "Note", stop icon) and the page stays (0); on success field 11 receives the other
// installation's unique id, the connection is closed again (its calendar list stays for the
// calendar page) and the wizard may go on (1).
#include <functional>
#include <string>

#include "InternetCalendar.h"
#include "String.h"

constexpr int InternetPageDialog = 198;
constexpr int InternetPageAddressEdit = 1046;
constexpr int InternetPageTlsCheck = 1120;
constexpr int InternetPageCertificateCheck = 1121;
constexpr int InternetPageStrengthCombo = 1026;
constexpr int InternetPageKeyExchangeCombo = 1027;
constexpr int InternetPageEnableMessage = 2023;
constexpr int InternetPageTextLimit = 99;
inline constexpr const char* InternetPageStrengths[] = {"0", "40", "56", "80", "128", "168"};
inline constexpr const char* InternetPageKeyExchanges[] = {"0", "512", "768", "1024", "2048"};
inline constexpr char InternetPageAddressText[] =
    "Enter the IP-Address (or the DNS Address) of the other Tidora internet server:";
inline constexpr char InternetPageNoteCaption[] = "Note";

struct InternetPageState {
    std::string address;
    int tls = 1;
    int certificateCheck = 1;
    std::string strength = "128";
    std::string keyExchange = "1024";
};

InternetPageState InternetPageLoad(const char* field6);

using InternetPageNote = std::function<void(const char* text, const char* caption)>;
int InternetPageStore(InternetCalendar& connection, const InternetPageState& state, String& field6, String& field11,
                      const InternetPageNote& note);
