#pragma once
// The dialogs of the library MAPI32.DLL of this folder (MapiStandIn.rc): the address book of
// MAPIAddress and the send dialog of MAPISendMail with MAPI_DIALOG. Both are ordinary dialogs
// ("#32770") that a test drives by messages: it fills the fields (WM_SETTEXT, LB_SETSEL) and
// presses a button (WM_COMMAND with the button's id).

// The address book: caption the caller's (or "Address Book").
#define MAPI_DLG_ADDRESS 100
#define MAPI_ADDRESS_LIST 101      // the address book's entries, "<name> <<address>>", several selectable
#define MAPI_ADDRESS_MORE 102      // further names or addresses, separated by ";"
#define MAPI_ADDRESS_PROBLEM 103   // why OK did not close the dialog
// The send dialog: caption "Send Mail".
#define MAPI_DLG_SEND 200
#define MAPI_SEND_TO 201   // recipients, separated by ";"
#define MAPI_SEND_SUBJECT 202
#define MAPI_SEND_TEXT 203
#define MAPI_SEND_FILES 204     // the attachments' names
#define MAPI_SEND_PROBLEM 205   // why Send did not close the dialog
// OK / Send is IDOK, Cancel IDCANCEL in both.
