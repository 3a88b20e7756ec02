error:=1
up:=invoke(ups,"Item",%d)
name:=propget(up,"Name")
value:=propget(up,"Value")
error:=0
quit
