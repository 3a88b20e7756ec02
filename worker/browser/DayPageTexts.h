#pragma once
// The texts of the day page's generators and of the view options form, by string id, byte
// for byte:
//   231 to 264, 346 to 348, 562, 580   the options form's labels, options and hints
//   298 to 304                          the weekday headings of the month navigator
//   305                                 the task list's title
// "" for an id this table does not hold.
const char* DayPageText(int id);
