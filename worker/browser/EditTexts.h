#pragma once
// The texts of the browser's edit actions and form fields by string id, byte for byte (their
// typos included: pages and users know them as they are):
//   52 to 85   a form field that cannot be applied (most end in "<br>": one line of the page)
//   86 to 98   an edit that cannot be opened or saved (no right, moved meanwhile, a reminder
//              without base date, no calendar)
// The stale-form texts 23 to 27 and the save report's texts are WebText's (WebTexts.h).
// "" for an id this table does not hold.
const char* EditText(int id);
