.enable substitution
.; Menu number 0 takes the lowest free number and tells it in $strlen;
.; with menus 1 to 20 all kept on the screen there is none (39). After
.; .remmen( of menu 7 that number is free again.
.bigmen(0,"r1",2,1,4,12,"M","")
;x
.endmen
;menu '$strlen'
.bigmen(0,"r1",2,4,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,7,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,10,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,13,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,16,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,19,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,22,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,25,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,28,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,31,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,34,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,37,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,40,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,43,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,46,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,49,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,52,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,55,4,12,"M","")
;x
.endmen
.bigmen(0,"r1",2,58,4,12,"M","")
;x
.endmen
;menu '$strlen'
.onerr #
.bigmen(0,"r1",2,5,4,12,"M","")
;plno: 'error' '$filerr'
.remmen(7,1)
.bigmen(0,"r1",2,5,4,12,"M","")
.exmenu
;volné: '$strlen'
.onerr #
.bigmen(21,"r1",2,5,4,12,"M","")
;číslo 21: 'error' '$filerr'
.stpmen
.bigmen(0,"r1",2,5,4,12,"M","")
.exmenu
;po stpmen: '$strlen'
