call propset,recurrencepattern,"StartTime","%s"
call propset,recurrencepattern,"EndTime","%s"
