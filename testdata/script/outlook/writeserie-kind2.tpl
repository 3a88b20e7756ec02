call propset,recurrencepattern,"RecurrenceType",1
call propset,recurrencepattern,"Interval",%d
call propset,recurrencepattern,"DayOfWeekMask",%d
