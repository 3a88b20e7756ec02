/*
 * Holds the script texts with which the script engine drives Outlook's automation objects. They
 * pass data through shared script variables, not parameters: Open sets namespace, calfolder and
 * taskfolder, later texts fetch items and object from these, and the reading texts copy properties
 * of object into plain variables for the C++ side. A text that sets error to 1 first and to 0 last
 * leaves 1 behind when a step in between ends the run. References are dropped by assigning 0, and
 * Close has to come last.
 */
#include "OutlookScripts.h"

namespace OutlookScripts {

const char* const SyncSynchronize1 = R"(procedure SyncSynchronize1
error:=1
items:=propget(calfolder,"Items")
itemcount:=propget(items,"Count")
error:=0
endprocedure
quit
)";

const char* const SyncSynchronize2 = R"(procedure SyncSynchronize2
error:=1
items:=propget(taskfolder,"Items")
itemcount:=propget(items,"Count")
error:=0
endprocedure
quit
)";

// Leaves ups set, which UserProperty needs. Error stays 1 when the object yields no UserProperties
// collection.
const char* const SyncObjectOutlook1 = R"(procedure SyncObjectOutlook1
error:=1
ups:=propget(object,"UserProperties")
recurrencestate:=propget(object,"RecurrenceState")
isrecurring:=propget(object,"IsRecurring")
if ups<>0 then
  error:=0
endif
endprocedure
quit
)";

// Expects object to be an appointment. The pattern is asked for only when IsRecurring is set,
// because Outlook's GetRecurrencePattern creates a new pattern for an item that has none.
const char* const SyncTidoraFromOutlook1 = R"(procedure SyncTidoraFromOutlook1
isrecurring:=propget(object,"IsRecurring")
start:=propget(object,"Start")
ende:=propget(object,"End")
duration:=propget(object,"Duration")
entryid:=propget(object,"EntryId")
location:=propget(object,"Location")
organizer:=propget(object,"Organizer")
resource:=propget(object,"Resources")
subject:=propget(object,"Subject")
body:=propget(object,"Body")
reminderset:=propget(object,"ReminderSet")
lastmodified:=propget(object,"LastModificationTime")
reminderminutes:=propget(object,"ReminderMinutesBeforeStart")
responserequested:=propget(object,"ResponseRequested")
responsestatus:=propget(object,"ResponseStatus")
if isrecurring<>0 then
  recurrencepattern:=invoke(object,"GetRecurrencePattern")
endif
endprocedure
quit
)";

// The task counterpart: StartDate and DueDate land in the same variables start and ende that the
// appointment text fills, so a value left from an earlier item is overwritten.
const char* const SyncTidoraFromOutlook2 = R"(procedure SyncTidoraFromOutlook2
complete:=propget(object,"Complete")
isrecurring:=propget(object,"IsRecurring")
start:=propget(object,"StartDate")
ende:=propget(object,"DueDate")
entryid:=propget(object,"EntryId")
subject:=propget(object,"Subject")
body:=propget(object,"Body")
reminderset:=propget(object,"ReminderSet")
lastmodified:=propget(object,"LastModificationTime")
remindertime:=propget(object,"ReminderTime")
responsestatus:=propget(object,"ResponseState")
importance:=propget(object,"Importance")
endprocedure
quit
)";

const char* const SyncGetAllDayEvent = R"(procedure SyncGetAllDayEvent
alldayevent:=propget(object,"AllDayEvent")
duration:=propget(object,"Duration")
endprocedure
quit
)";

const char* const SyncGetEntryIdModified = R"(procedure SyncGetEntryIdModified
entryid:=propget(object,"EntryId")
lastmodified:=propget(object,"LastModificationTime")
endprocedure
quit
)";

// Writes newvalue into the property of object whose name begins with "Tidora" and whose value
// begins with valuestartswith, adding one if there is none. The loop ends with stop 2 on a match
// and with stop 1 when Item fails or yields 0 past the last index. While searching it keeps the
// highest number in use: with Tidora1 and Tidora3 both holding other prefixes, the new property
// becomes Tidora4. The object is not saved here; SyncSaveObject does that.
const char* const SyncTransTidoraIdToOut = R"(procedure SyncTransTidoraIdToOut
error:=1
ups:=propget(object,"UserProperties")
if ups<>0 then
  maxtidoraindex:=0
  index:=1
  stop:=0
  while stop=0
    try
      up:=invoke(ups,"Item",index)
    catch
      up:=0
    endtry
    if up=0 then
      stop:=1
    else
      name:=propget(up,"Name")
      if left(name,6)="Tidora" then
        if left(propget(up,"Value"),len(valuestartswith))=valuestartswith then
          stop:=2
        else
          newtidoraindex:=val(mid(name,7))
          if newtidoraindex>maxtidoraindex then
            maxtidoraindex:=newtidoraindex
          endif
        endif
      endif
    endif
    if stop=0 then
      index:=index+1
    endif
  endwhile
  if stop=1 then
    up:=invoke(ups,"Add","Tidora"+str(maxtidoraindex+1),1)
  endif
  call propset,up,"Value",newvalue
  error:=0
  up:=0
  ups:=0
endif
endprocedure
quit
)";

// Removes the first property that matches both name and prefix, then saves the object. The loop
// stops right after the removal, so the shifted indexes of the remaining properties do not matter.
// Error is 0 also when nothing matched.
const char* const SyncObjects1 = R"(procedure SyncObjects1
error:=1
ups:=propget(object,"UserProperties")
if ups<>0 then
  error:=0
  index:=1
  stop:=0
  while stop=0
    try
      up:=invoke(ups,"Item",index)
    catch
      up:=0
    endtry
    if up=0 then
      stop:=1
    elseif left(propget(up,"Name"),6)="Tidora" and left(propget(up,"Value"),len(valuestartswith))=valuestartswith then
      call invoke,ups,"Remove",index
      call invoke,object,"Save"
      stop:=1
    else
      index:=index+1
    endif
  endwhile
endif
endprocedure
quit
)";

const char* const SyncSaveObject = R"(procedure SyncSaveObject
error:=1
call invoke,object,"Save"
error:=0
endprocedure
quit
)";

const char* const SyncDeleteOutlook = R"(procedure SyncDeleteOutlook
call invoke,object,"Delete"
endprocedure
quit
)";

const char* const SyncDeleteObject = R"(procedure SyncDeleteObject
object:=0
endprocedure
quit
)";

const char* const SyncDeleteUpUps = R"(procedure SyncDeleteUpUps
up:=0
ups:=0
endprocedure
quit
)";

const char* const SyncDeleteObjectUpUps = R"(procedure SyncDeleteObjectUpUps
object:=0
up:=0
ups:=0
endprocedure
quit
)";

const char* const SyncDeleteObjectItems = R"(procedure SyncDeleteObjectItems
items:=0
object:=0
recurrencepattern:=0
endprocedure
quit
)";

const char* const DeleteItemsObject = R"(procedure DeleteItemsObject
items:=0
object:=0
endprocedure
quit
)";

// Clears the old pattern first, so that GetRecurrencePattern hands out a fresh one and no setting
// of the former series survives. WriteSerie fills it and then releases it.
const char* const SyncSerieFromTidora1 = R"(procedure SyncSerieFromTidora1
call invoke,object,"ClearRecurrencePattern"
recurrencepattern:=invoke(object,"GetRecurrencePattern")
endprocedure
quit
)";

const char* const SyncDeleteRecPattern = R"(procedure SyncDeleteRecPattern
recurrencepattern:=0
endprocedure
quit
)";

const char* const SyncSerieFromOutlook = R"(procedure SyncSerieFromOutlook
dayofmonth:=propget(recurrencepattern,"DayOfMonth")
dayofweekmask:=propget(recurrencepattern,"DayOfWeekMask")
interval:=propget(recurrencepattern,"Interval")
instance:=propget(recurrencepattern,"Instance")
monthofyear:=propget(recurrencepattern,"MonthOfYear")
noenddate:=propget(recurrencepattern,"NoEndDate")
occurrences:=propget(recurrencepattern,"Occurrences")
patternend:=propget(recurrencepattern,"PatternEndDate")
patternstart:=propget(recurrencepattern,"PatternStartDate")
recurrencetype:=propget(recurrencepattern,"Recurrencetype")
endprocedure
quit
)";

// Error becomes 0 only after both folders are there. On failure the references are released in
// reverse order before closecom, so a failed Open needs no Close.
const char* const Open = R"(call initcom
error:=1
try
  outlook:=createinstance("Outlook.Application")
  namespace:=invoke(outlook,"GetNameSpace","MAPI")
  calfolder:=invoke(namespace,"GetDefaultFolder",9)
  taskfolder:=invoke(namespace,"GetDefaultFolder",13)
  error:=0
catch
  taskfolder:=0
  calfolder:=0
  namespace:=0
  outlook:=0
  call closecom
endtry
quit
)";

// The object references have to go before closecom, since COM objects must be released while COM
// is still initialised.
const char* const Close = R"(items:=0
object:=0
calfolder:=0
taskfolder:=0
namespace:=0
outlook:=0
call closecom
quit
)";

const char* const NewItem = R"(error:=1
object:=invoke(propget(%s,"Items"),"Add")
error:=0
quit
)";

const char* const UserProperty = R"(error:=1
up:=invoke(ups,"Item",%d)
name:=propget(up,"Name")
value:=propget(up,"Value")
error:=0
quit
)";

const char* const AppointmentItem = R"(error:=1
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
)";

const char* const TaskItem = R"(error:=1
object:=invoke(items,"Item",%d)
isrecurring:=propget(object,"IsRecurring")
start:=propget(object,"StartDate")
ende:=propget(object,"DueDate")
error:=0
quit
)";

// An item whose parent folder is not the expected one (%s) counts as deleted, wherever it was
// moved to.
const char* const ItemState = R"(isrecurring:=propget(object,"IsRecurring")
entryid:=propget(object,"EntryId")
lastmodified:=propget(object,"LastModificationTime")
deleted:=0
if propget(propget(object,"Parent"),"EntryId")<>propget(%s,"EntryId") then
  deleted:=1
endif
quit
)";

// A failure other than 8004010F leaves error 1 with notfound 0, so the caller can tell a vanished
// item from a store that could not answer.
const char* const FindItem = R"(error:=1
deleted:=0
notfound:=0
object:=0
try
  object:=invoke(namespace,"GetItemFromId","%s",propget(%s,"StoreID"))
catch
  object:=0
  if instr(errortext(),"8004010F")>0 then
    notfound:=1
  endif
endtry
if object<>0 then
  if propget(propget(object,"Parent"),"EntryId")<>propget(%s,"EntryId") then
    deleted:=1
  endif
  error:=0
endif
quit
)";

// With valuestartswith "P1P", a property value "P1P42" gives a line starting with "42". The
// variables have names of their own, so items, object, up and ups of the other texts stay as they
// were.
const char* const NamedItems = R"(error:=1
namedlist:=""
nitems:=propget(%s,"Items")
ncount:=propget(nitems,"Count")
nindex:=1
while nindex<=ncount
  nobject:=invoke(nitems,"Item",nindex)
  nups:=propget(nobject,"UserProperties")
  nupcount:=propget(nups,"Count")
  nupindex:=1
  while nupindex<=nupcount
    nup:=invoke(nups,"Item",nupindex)
    if left(propget(nup,"Name"),6)="Tidora" then
      nvalue:=propget(nup,"Value")
      if left(nvalue,len(valuestartswith))=valuestartswith then
        namedlist:=namedlist+mid(nvalue,len(valuestartswith)+1)+" "+propget(nobject,"EntryId")+chr(10)
      endif
    endif
    nupindex:=nupindex+1
  endwhile
  nindex:=nindex+1
endwhile
nup:=0
nups:=0
nobject:=0
nitems:=0
error:=0
quit
)";

}   // namespace OutlookScripts
