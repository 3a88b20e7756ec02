#pragma once
// The browser interface's own texts by string id, byte for byte:
//   99, 100      the object search's refused inputs
//   101 to 106   the free-time search's refused inputs
//   204, 205     the "no longer logged in" notices (204 with the login page's url for %s)
//   306          "Week"
// "" for an id this table does not hold.
const char* BrowserText(int id);
