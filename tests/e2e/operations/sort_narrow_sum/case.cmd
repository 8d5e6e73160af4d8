.enable substitution
;relace v obráceném pořadí, dvě skupiny jmen
_openw o osoby.rvs osoby
i = 0
.do i < 6
.inc i
_null o
o.cislo = (7 - i) * 10
o.jmeno := Čáp
o.castka = i * 1.25
_write o 0
.end_do
_close o
_openrw o osoby.rvs osoby
_read o 1
o.jmeno := Ďas
_write o 1
_read o 4
o.jmeno := Ďas
_write o 4
_close o
tri osoby.rvs osoby|cislo.
;tri stav '$exstat' počet '$poc1'
tri osoby.rvs osoby|cislo.
tri @tri.txt
%zuz
osoby.rvs osoby
osoby.rvs vyber
castka > 3
 
%
;zuz stav '$exstat' počet '$poc1' prázdná '$nul'
sum osoby.rvs osoby|osoby.rvs souc|jmeno.|castka.|!|cislo.
;sum stav '$exstat' počet '$poc1'
zuz osoby.rvs osoby|osoby.rvs nic|castka > 100|
;nic počet '$poc1' prázdná '$nul'
_openr o osoby.rvs osoby
_list o
_close o
_openr o osoby.rvs vyber
_list o
_close o
_openr o osoby.rvs souc
_list o
_close o
