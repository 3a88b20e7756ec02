call propset,recurrencepattern,"RecurrenceType",2
call propset,recurrencepattern,"Interval",%d
call propset,recurrencepattern,"DayOfMonth",%d
