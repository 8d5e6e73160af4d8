.es
_openrw o osoby.rvs osoby
i = 0
.do i < 3
.inc i
_null o
o.cislo = i * 10
o.jmeno := jméno'i'
o.castka = i * 1.25
_write o 0
.end_do
_read o 2
;čteno 'o.cislo' 'o.jmeno' 'o.castka'
.setr kopie = o
o.jmeno := změněno
o.castka = 99
;změněno 'o.jmeno' 'o.castka', kopie 'kopie.jmeno' 'kopie.castka'
_move o kopie
;vráceno 'o.cislo' 'o.jmeno' 'o.castka'
.setr prazdna osoby.rvs osoby
;prázdná ['prazdna.jmeno'] 'prazdna.cislo'
prazdna.jmeno := nové
prazdna.cislo = 77
_move o prazdna
;přeneseno 'o.cislo' 'o.jmeno'
_null kopie
;vynulováno ['kopie.jmeno']
.onerr #
_read kopie 1
;čtení záznamové proměnné 'error' '$filerr'
_close kopie
_test kopie
;po zavření eof='$eof'
.onerr #
.setr x = neni.rvs neni
;chybějící relace 'error' '$filerr'
.onerr #
.setr x =
;bez jména 'error' '$filerr'
_close o
_openr o osoby.rvs osoby
_read o 2
;v souboru 'o.jmeno'
