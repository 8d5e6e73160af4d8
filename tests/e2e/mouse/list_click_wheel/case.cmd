.enable substitution
.; In a list the wheel moves the highlight like the arrows, and a click
.; puts it on an item; a second click there chooses it. The kept menus
.; stay on the screen with their chosen items.
.bigmen(0,"r2",3,5,6,18,"Kolečko","")
;první
;druhá
;třetí
;čtvrtá
.askn k
;kolečko: k='k'
.bigmen(0,"r2",3,30,5,18,"Klik","")
;jedna
;dvě
;tři
.askn c
;klik: c='c'
