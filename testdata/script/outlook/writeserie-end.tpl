call propset,recurrencepattern,"PatternEndDate","%s"
