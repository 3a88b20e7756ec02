error:=1
deleted:=0
object:=invoke(namespace,"GetItemFromId","%s",propget(%s,"StoreID"))
if propget(propget(object,"Parent"),"EntryId")<>propget(%s,"EntryId") then
  deleted:=1
endif
error:=0
quit
