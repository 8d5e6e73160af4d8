.enable substitution
;výstup na vstup: zápis vedle a kopie zpět
_openw o osoby.rvs osoby
i = 0
.do i < 5
.inc i
_null o
o.cislo = i * 10
o.jmeno := Čáp
o.castka = i * 1.5
_write o 0
.end_do
_null o
o.cislo = 60
o.jmeno := Ďas
o.castka = 9
_write o 0
_close o
zuz osoby.rvs osoby|osoby.rvs osoby|castka > 3|
;zuz počet '$poc1'
_openr o osoby.rvs osoby
_list o
_close o
;přípis do vlastního vstupu přidá jen vybrané řádky, jednou
zuz osoby.rvs osoby|osoby.rvs+ osoby|castka > 6|
;zuz+ počet '$poc1'
_openr o osoby.rvs osoby
_list o
_close o
;součty do vlastního vstupu
sum osoby.rvs osoby|osoby.rvs osoby|jmeno.|castka.|!|cislo.
;sum počet '$poc1'
_openr o osoby.rvs osoby
_list o
_close o
