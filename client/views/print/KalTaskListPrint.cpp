/*
 * Joins the title of a task printout from its parts; an empty holiday name adds nothing, not even
 * the blank before it.
 */
#include "KalTaskListPrint.h"

std::string KalTaskListPrintTitle(const std::string& weekday, int day, const std::string& month, int year,
                                  const std::string& kalName, const std::string& holiday)
{
    std::string title = "Aufgaben am " + weekday + " " + std::to_string(day) + " " + month + " " +
                        std::to_string(year) + " f\xFCr " + kalName;
    if (!holiday.empty())
        title += " " + holiday;
    return title;
}
