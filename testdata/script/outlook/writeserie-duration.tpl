call propset,recurrencepattern,"Duration",%d
call propset,recurrencepattern,"StartTime","%s"
call propset,recurrencepattern,"EndTime","%s"
