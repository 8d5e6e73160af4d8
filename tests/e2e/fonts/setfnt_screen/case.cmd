.; `.setfnt` starts the screen again in the new mode: the window is gone,
.; and the message line is on the last of the 28 rows of mode 15.
.okno(1,1,1,5,30,0,0,1)
;v okně
.setfnt 15
;bez okna
.setfntw 91
