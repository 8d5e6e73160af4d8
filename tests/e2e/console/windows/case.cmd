.es
.; Windows of the .win( family are numbered 106 + their slot; hiding one
.; brings back the screen under it, showing it again its own contents.
.okno(5,1,1,6,40,0,0,2)
;první
.win2(3,10,9912,30,0,0," Druhé ")
;číslo '$strlen'
.clswin(108)
;zase první
.opnwin(108)
;zase druhé
.remwin(108)
.setshadow 1
.swin1(!1,1,3,12,0,0,"stín")
.win(+[0,70,2,10,112)
;vpravo
.oldwin()
;pod ním
.roll 0,0,0,0,1,0
