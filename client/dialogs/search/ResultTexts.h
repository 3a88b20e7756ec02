#pragma once
// Resource ids of the search dialogs' texts (SearchDialogs.rc). Portable: plain numbers.

// Object types as the search dialog offers them: 165 "Normal" .. 170 "Stop".
#define IDS_TYPE_FIRST 165
#define IDS_TYPE_COUNT 6
// "Search for": 255 appointments, 256 events, 257 tasks, 258 overlapping appointments.
#define IDS_SEARCH_FOR_FIRST 255
#define IDS_SEARCH_FOR_COUNT 4

// The printout of the result list.
#define IDS_PRINT_PAGE 262   // "Page: %d"
#define IDS_PRINT_DATE 263
#define IDS_PRINT_BEGIN 264
#define IDS_PRINT_END 265
#define IDS_PRINT_APPOINTMENT 266
#define IDS_PRINT_EVENT_DATE 267
#define IDS_PRINT_DAYS 268
#define IDS_PRINT_EVENT 269
#define IDS_PRINT_TASK_DATE 270
#define IDS_PRINT_TASK 271

// The result list's header.
#define IDS_RESULT_DATE 272
#define IDS_RESULT_BEGIN 273
#define IDS_RESULT_END 274
#define IDS_RESULT_APPOINTMENT 275
#define IDS_RESULT_EVENT_DATE 276
#define IDS_RESULT_DAYS 277
#define IDS_RESULT_EVENT 278
#define IDS_RESULT_TASK_DATE 279
#define IDS_RESULT_TASK 280

// The confirmation list: header, section titles (283 .. 286 in section order) and kinds
// (287 appointments, 288 events, 289 tasks).
#define IDS_CONFIRM_TEXT 281
#define IDS_CONFIRM_DATETIME 282
#define IDS_CONFIRM_SECTION_FIRST 283
#define IDS_CONFIRM_KIND_FIRST 287
