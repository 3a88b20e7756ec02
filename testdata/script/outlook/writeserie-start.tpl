call propset,recurrencepattern,"PatternStartDate","%s"
