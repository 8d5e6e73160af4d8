.enable substitution
;setříděná relace a jedna věta připsaná za setříděnou částí
_openw o osoby.rvs osoby
i = 0
.do i < 6
.inc i
_null o
o.cislo = i * 100
o.jmeno := Čáp
o.castka = i * 1.5
_write o 0
.end_do
_close o
tri osoby.rvs osoby|cislo.
_openrw o osoby.rvs osoby
_null o
o.cislo = 350
o.jmeno := Ďas
o.castka = 9.25
_write o 0
_close o
;binární hledání v setříděné části a čtení nesetříděného konce
zuz osoby.rvs osoby|osoby.rvs bin|cislo 300/500.|
_openr o osoby.rvs bin
_list o
_close o
%ari
osoby.rvs osoby
castka = castka * 2
%
;ari stav '$exstat' počet '$poc1'
%ari
osoby.rvs! osoby
castka = 0
%
;ari bez zápisu počet '$poc1'
_openr o osoby.rvs osoby
_list o
_close o
%kal
a = 7
b = a * 1.5
%
;součet přeteče osmibitovou položku
sum osoby.rvs osoby|malo.rvs malo|jmeno.|cislo.|!|!
