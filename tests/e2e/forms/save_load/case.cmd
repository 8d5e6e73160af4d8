.enable substitution
.; A form saved by .sa and ended by .ef comes back whole from .lo: its
.; items, their names and places, and the field attributes, so that .er
.; runs it again from its first item, with the label of each item shown
.; from its .ba. A file that cannot be created is error 45.
.okno(1,2,10,8,50,0,0)
a = "první"
b = "druhá"
.cl 112,112,112,112,31
.cf
.dr 2
.ba jedna
;popis jedna
.vsa 2,1,a%10
.ba dva
;popis dva
.vsa 2,20,b%10
.sa forma.frm
.onerr #
.sa chybi/forma.frm
;neuloženo: '$filerr'
.ef
.onerr #
.er
;bez formuláře: chyba '$filerr'
.lo forma.frm
.er
;po .lo: a='a' b='b' mimo='$nul' položka '$exstat'
