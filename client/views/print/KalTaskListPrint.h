#pragma once
// The title of the task view's printout: "Aufgaben am %s %d %s %d für %s" with the weekday's
// name, the day, the month's name, the year and the calendar's name, and " %s" with the
// holiday's name when the date is one. The text is the program's own (ANSI, "ü" as byte
// 0xFC); an overlong calendar or holiday name is taken whole (no fixed buffer).
#include <string>

std::string KalTaskListPrintTitle(const std::string& weekday, int day, const std::string& month, int year,
                                  const std::string& kalName, const std::string& holiday);
