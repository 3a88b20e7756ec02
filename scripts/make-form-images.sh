#!/bin/sh
# Draws the tab and button images of the browser's edit forms into the worker's content folder
# with ImageMagick: a grey tab with a raised edge and a dark blue caption, of the width the
# forms give it, 26 pixels high. The files are kept in the repository; run this again after
# changing a picture.
#
#     scripts/make-form-images.sh [repository folder]
set -e
root=${1:-$(dirname "$0")/..}
out="$root/worker/content"
mkdir -p "$out"

draw() {   # file width caption
    convert -size "$2x26" xc:'#C0C0C0' \
        -fill none -stroke '#FFFFFF' -draw "line 0,0 $(($2 - 1)),0" -draw "line 0,0 0,25" \
        -stroke '#808080' -draw "line $(($2 - 1)),0 $(($2 - 1)),25" -draw "line 0,25 $(($2 - 1)),25" \
        -stroke none -fill '#000080' -font Helvetica-Bold -pointsize 11 -gravity center -annotate 0 "$3" \
        -colors 16 +dither "$out/$1"
}

draw buttontermin.gif 102 "Appointment"
draw buttonterminserie.gif 173 "Recurring appointment"
draw buttonereignis.gif 51 "Event"
draw buttonereignisserie.gif 123 "Recurring event"
draw buttonaufgabe.gif 44 "Task"
draw buttonaufgabenserie.gif 113 "Recurring task"
draw buttonkalender.gif 74 "Calendars"
draw buttonalarm.gif 79 "Reminder"
draw buttonserie.gif 79 "Recurrence"
draw buttonloeschen.gif 54 "Delete"
draw buttondot.gif 36 "..."
