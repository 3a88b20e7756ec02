error:=1
object:=invoke(propget(%s,"Items"),"Add")
error:=0
quit
