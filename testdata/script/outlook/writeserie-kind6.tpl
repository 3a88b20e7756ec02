call propset,recurrencepattern,"RecurrenceType",6
call propset,recurrencepattern,"DayOfWeekMask",%d
call propset,recurrencepattern,"Instance",%d
call propset,recurrencepattern,"MonthOfYear",%d
