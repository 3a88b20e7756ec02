isrecurring:=propget(object,"IsRecurring")
entryid:=propget(object,"EntryId")
lastmodified:=propget(object,"LastModificationTime")
deleted:=0
if propget(propget(object,"Parent"),"EntryId")<>propget(%s,"EntryId") then
  deleted:=1
endif
quit
