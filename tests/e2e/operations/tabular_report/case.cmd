.enable substitution
;jména Čáp, Čáp, Ďas, Čáp: tři skupiny jmen, dvě úrovně
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.castka = 2
_write o 0
o.cislo = 2
o.castka = 3
_write o 0
o.cislo = 1
o.jmeno := Ďas
o.castka = 4
_write o 0
o.jmeno := Čáp
o.castka = 5
_write o 0
_close o
%tbn
osoby.rvs osoby
.
Přehled osob
0
60
1
2
1
castka.
jmeno,cislo.
"== sestava =="
"Jméno: " jmeno
"  Číslo: " cislo
"    " castka
"  součet čísla" castka
"součet jména" castka
"celkem" castka
%
;tbn stav '$exstat'
.fix_output prehled.lis
%tbn
osoby.rvs osoby
so,da.
Skupiny bez řádků
Leden 2027
0
40
0
1
castka.
jmeno.
.bpr
.pr("== skupiny ==")
.pr("")
.epr
jmeno " " castka
"celkem" castka
%
