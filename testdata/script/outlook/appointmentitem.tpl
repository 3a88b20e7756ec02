error:=1
object:=invoke(items,"Item",%d)
alldayevent:=propget(object,"AllDayEvent")
duration:=propget(object,"Duration")
isrecurring:=propget(object,"IsRecurring")
start:=propget(object,"Start")
if isrecurring<>0 then
  recurrencepattern:=invoke(object,"GetRecurrencePattern")
endif
error:=0
quit
