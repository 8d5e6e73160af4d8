.enable substitution
.; .fnd over a relation read through its index on jmeno, with conditions
.; that fix the key: only the records under the key are read, and they are
.; still found in key order (ties in the order of the index) and tested
.; with the whole condition. The records are b10 a20 b30 c40 b50 a60.
_openw o cisla.rvs cisla
_null o
o.cislo = 10
o.jmeno = "b"
_write o 0
_null o
o.cislo = 20
o.jmeno = "a"
_write o 0
_null o
o.cislo = 30
o.jmeno = "b"
_write o 0
_null o
o.cislo = 40
o.jmeno = "c"
_write o 0
_null o
o.cislo = 50
o.jmeno = "b"
_write o 0
_null o
o.cislo = 60
o.jmeno = "a"
_write o 0
_close o
ind cisla.rvs cisla|cisla.ix|jmeno.
_openr s cisla.ix cisla
.okno(1,2,10,7,40,0,0)
.cf s, 1, 0
.con jmeno b & cislo > 10
.fnd + +
;b nad 10: věta '$strlen' 's.cislo' eof='$eof'
.fnd +
;další: věta '$strlen' 's.cislo'
.fnd +
;za posledním: eof='$eof' zůstává '$strlen' 's.cislo'
.fnd - +
;od konce: věta '$strlen' 's.cislo'
.fnd -
;předchozí: věta '$strlen' 's.cislo'
.fnd -
;před prvním: eof='$eof' zůstává '$strlen' 's.cislo'
.con jmeno a,c
.fnd + +
;a nebo c: věta '$strlen' 's.cislo'
.fnd +
;další: věta '$strlen' 's.cislo'
.fnd +
;další: věta '$strlen' 's.cislo'
.fnd +
;za posledním: eof='$eof' zůstává '$strlen'
.con jmeno d
.fnd + +
;klíč, který není: eof='$eof' zůstává '$strlen'
