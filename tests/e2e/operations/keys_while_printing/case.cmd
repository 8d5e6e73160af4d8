.enable substitution
;S zastaví výpis, Q pokračuje: ukážou se všechny tři soubory
typ
;typ stav '$stav'
;C hned zastaví
typ
;typ stav '$stav'
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
_close o
;C před prvním blokem zastaví i tabulkovou sestavu
%tbn
osoby.rvs osoby
.
Přehled
0
60
1
0
1
castka.
"H"
"R" castka
"T" castka
%
;tbn stav '$stav'
