call propset,recurrencepattern,"RecurrenceType",5
call propset,recurrencepattern,"DayOfMonth",%d
call propset,recurrencepattern,"MonthOfYear",%d
