.enable substitution
.; A record table over a relation of six records: four record rows under a
.; header. Down from the last item row leads to the next record row, past
.; the bottom row the rows scroll by one record, and when no record follows
.; the form is left. .fnd searches by the table's condition in the order of
.; the relation, and through its index in key order.
_openw o cisla.rvs cisla
i = 0
.do i < 6
.inc i
_null o
o.cislo = i * 10
k = 7 - i
o.jmeno := jméno'k'
_write o 0
.end_do
_close o
ind cisla.rvs cisla|cisla.ix|jmeno.
_openr r cisla.rvs cisla
.okno(1,2,10,7,40,0,0)
.cf r, 1, 1
;jméno       číslo
i = 0
.do i < 4
.inc i
.br 0,i
.vsn 1,1,r.jmeno%10
.vsn 1,15,r.cislo%4
.end_do
.br 0,1
.dr 2
.vsa 1,1,r.jmeno%10
.vsa 1,15,r.cislo%4
.er
.br -1 x
.okno(2,10,1,14,78,0,0)
;opuštěno na řádku 'x': 'r.jmeno' mimo='$nul' vět='$strlen'
.con cislo >= 30
.fnd + +
;od začátku: věta '$strlen' 'r.jmeno' eof='$eof'
.fnd +
;další: věta '$strlen' 'r.jmeno'
.fnd -
.fnd -
;před první: eof='$eof' zůstává '$strlen' 'r.jmeno'
_openr s cisla.ix cisla
.cf s, 1, 0
.fnd + +
;klíčem první: věta '$strlen' 's.jmeno'
.con cislo < 30
.fnd + +
;klíčem s podmínkou: věta '$strlen' 's.jmeno'
.fnd +
;další klíč: věta '$strlen' 's.jmeno'
.fnd +
;za posledním: eof='$eof' věta '$strlen'
.fnd - +
;od konce: věta '$strlen' 's.jmeno'
