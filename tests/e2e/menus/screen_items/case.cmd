.enable substitution
.; A menu of the table given a size and no items of its own takes the rows
.; of its rectangle on the screen as its items; the leading blanks and mark
.; bytes of a row are not part of its item.
.okno(5,1,1,7,30,0,0,0)
;
;   jablka
;   hrušky
;
;   švestky
.bigmen(0,"r1",1,1,6,20,"Ovoce")
.askn v
.bigmen(0,"r0|mx",2,3,3,12)
.asks t
;vybráno 'v' text 't'
