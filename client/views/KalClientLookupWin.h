#pragma once
// The client lookup of the quick entry, shared by the day view and the week view. Win32 only
// (the rules and the search are portable: KalClientLookup.h).
//
// One hit names the client (its text with the source's name, its member number) and the
// appointment is saved; none or several open the appointment's sheet with the typed text.
// When the stored appointment still has no text afterwards, it takes the client of the member
// number chosen in the sheet, else the typed text. The answer is KalLookupResult's.
#include <windows.h>

#include <cstdint>
#include <string>

class KalWindow;
class OmbraKalender;
class OmbraTermin;

// fendral selects the source (1 " Fendral", else "Zumo"); the two ids name the source texts
// in the program's resources.
int32_t KalLookupClient(KalWindow* window, OmbraKalender* kalender, const std::string& typed, OmbraTermin* termin,
                        int fendral, UINT fendralNameId, UINT zumoNameId);
