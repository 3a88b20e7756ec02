call propset,recurrencepattern,"RecurrenceType",3
call propset,recurrencepattern,"Interval",%d
call propset,recurrencepattern,"DayOfWeekMask",%d
call propset,recurrencepattern,"Instance",%d
