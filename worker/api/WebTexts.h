#pragma once
// The worker's texts of the browser's edit checks and of the save reports, by string id, byte
// for byte (their typos included: stored pages and clients show them as they are).
//   23 to 27   a stale edit form (EditChecks.h)
//   28 to 51   the problems of a save: 28-35 appointments, 36-43 events, 44-51 tasks
//   344        no rights on private objects (all kinds)
// %s stands for a calendar name or an e-mail address.

// The text of the id; "" for an id this table does not hold.
const char* WebText(int id);
