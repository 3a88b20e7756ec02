call propset,recurrencepattern,"RecurrenceType",1
call propset,recurrencepattern,"Interval",0
call propset,recurrencepattern,"DayOfWeekMask",%d
