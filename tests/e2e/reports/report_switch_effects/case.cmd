.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 2
o.jmeno := Kos
o.castka = 20
_write o 0
_close o
;bajty tiskárny: ra mění délku stránky, zhuštěné písmo je sekvence 6 + 3, á z tabulky znaků
.setprn jehla.prn
.fix_output tisk.prn
%tbn
osoby.rvs osoby
sb,ra:72,da.
Osoby
Leden 2027
0
40
0
1
castka.
jmeno.
.bpr
.pr(xg:63 "hlava" xg:22 " elite" xg:21)
.epr
jmeno " " castka
"celkem" castka
%
;tbn stav '$exstat'
;barvy položek a značky tabulky v souboru se značkami
.fix_output barvy.sp
%tbn
osoby.rvs osoby
sp,cl 1,2,3,4.,tt,da.
Osoby
Leden 2027
0
40
0
1
castka.
jmeno.
.bpr
.pr("== skupiny ==")
.epr
"jméno:" jmeno " " castka
"celkem" castka
%
;tbn stav '$exstat'
