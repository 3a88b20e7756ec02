error:=1
object:=invoke(items,"Item",%d)
isrecurring:=propget(object,"IsRecurring")
start:=propget(object,"StartDate")
ende:=propget(object,"DueDate")
error:=0
quit
