call propset,recurrencepattern,"Occurrences",%d
