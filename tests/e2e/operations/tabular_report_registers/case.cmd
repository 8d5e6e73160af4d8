_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 2
o.castka = 2
_write o 0
_close o
;výběr jmenuje q5, ale pomocných proměnných je deklarováno jen 5 (q0 až q4)
%tbn
osoby.rvs osoby
ar,po.
Přehled
0
60
1
0
5
1
!
q5 < 1
 
 
"H"
"R" castka
"T" castka
%
;tbn stav '$exstat'
;se šesti proměnnými sestava vyjde
%tbn
osoby.rvs osoby
ar,po.
Přehled
0
60
1
0
6
1
!
q5 < 1
 
 
"H"
"R" castka
"T" castka
%
;tbn stav '$exstat'
