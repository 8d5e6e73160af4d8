.enable substitution
.; A kept menu of the menu table is reopened and run again by `.askn(`;
.; a rectangle of the screen becomes a menu (`.askms(`) chosen by two
.; clicks; the wheel moves in a list; `.remmen(` takes the menus away.
.bigmen(0,"r1",3,10,5,20,"Barvy","")
;červená
;zelená
;modrá
.endmen
.bigmen(0,"r2",3,40,5,20,"Tvary","")
;kruh
;čtverec
;trojúhelník
.endmen
.clsmen(0,2)
.askn(2,1) v
;.askn(: v='v' filerr='$filerr'
.askms(0,4,11,3,18,t)
;askms: t='t' exstat='$exstat'
.menu(1,12,5,0,0,0,"Kolečko")
;první
;druhá
;třetí
.askn k
;kolečko: k='k'
.remmen(1,1)
