.enable substitution
;čtyři osoby, mzdy s dvojím číslem 3, číslem 9 bez osoby a neseřazené
_openw o osoby.rvs osoby
i = 0
.do i < 4
.inc i
_null o
o.cislo = i
o.jmeno := Čáp'i'
o.castka = i * 1.5
_write o 0
.end_do
_close o
_openw m mzdy.rvs mzdy
_null m
m.cislo = 3
m.plat = 30
_write m 0
m.cislo = 9
m.plat = 90
_write m 0
m.cislo = 1
m.plat = 10
_write m 0
m.cislo = 3
m.plat = 33
_write m 0
_close m
%spo
osoby.rvs osoby
mzdy.rvs mzdy
spoj.rvs spoj
cislo.
!
cislo,jmeno.
Bez partnera:
 
%
;spo stav '$exstat' počet '$poc1'
_openr o spoj.rvs spoj
_list o
_close o
;jen s partnerem, bez protokolu, i zbylé mzdy
%spo
na,sj.
osoby.rvs osoby
mzdy.rvs mzdy
spoj.rvs spoj2
cislo.
plat.
!
 
%
_openr o spoj.rvs spoj2
_list o
_close o
;rozdělení: překrývající se výběry
%roz
osoby.rvs osoby
cislo < 3
osoby.rvs mala
 
cislo > 1
osoby.rvs velka
castka = castka * 2
 
%
_openr o osoby.rvs mala
_list o
_close o
_openr o osoby.rvs velka
_list o
_close o
;sjednocení: dva soubory, pak soubor sám se sebou
sje osoby.rvs|osoby|mala|velka
_openr o osoby.rvs osoby
_list o
_close o
sje osoby.rvs|mala|mala
_openr o osoby.rvs mala
_list o
_close o
;T1 mimo pořadí klíčů: chyba 386 jednou, partneři se najdou všichni
tri osoby.rvs osoby|cislo-.
%spo
osoby.rvs osoby
mzdy.rvs mzdy
spoj.rvs spoj3
cislo.
!
!
 
%
_openr o spoj.rvs spoj3
_list o
_close o
;dva cíle v jednom souboru se odmítnou dřív, než vznikne kterýkoli
%roz
osoby.rvs osoby
cislo < 3
osoby.rvs dvakrat
 
cislo > 1
osoby.rvs dvakrat
 
%
