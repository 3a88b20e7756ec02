call propset,recurrencepattern,"RecurrenceType",0
call propset,recurrencepattern,"Interval",%d
