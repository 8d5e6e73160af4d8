.enable substitution
;nadpisy nad šířku sestavy: celé do šířky, pak zkrácené s hlášením
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 2
o.jmeno := Ďas
_write o 0
_close o
_openw m mzdy.rvs mzdy
_null m
m.cislo = 2
m.plat = 20
_write m 0
_close m
;protokol spo: nadpis 170 znaků, sestava široká 80
%spo
osoby.rvs osoby
mzdy.rvs mzdy
spoj.rvs spoj
cislo.
!
cislo,jmeno.
Nadpis-0Nadpis-1Nadpis-2Nadpis-3Nadpis-4Nadpis-5Nadpis-6Nadpis-7Nadpis-8Nadpis-9Nadpis-10Nadpis-11Nadpis-12Nadpis-13Nadpis-14Nadpis-15Nadpis-16Nadpis-17Nadpis-18Nadpis-19
 
%
;tbn bez data: nadpis 170 znaků i vedlejší nadpis ořezány na 40
.fix_output bez_data.lis
%tbn
osoby.rvs osoby
hl,so.
Nadpis-0Nadpis-1Nadpis-2Nadpis-3Nadpis-4Nadpis-5Nadpis-6Nadpis-7Nadpis-8Nadpis-9Nadpis-10Nadpis-11Nadpis-12Nadpis-13Nadpis-14Nadpis-15Nadpis-16Nadpis-17Nadpis-18Nadpis-19!
0
40
Nadpis-0Nadpis-1Nadpis-2Nadpis-3Nadpis-4
Nadpis-0Nadpis-1Nadpis-2Nadpis-3Nadpis-4N
$
1
0
1
castka.
"== sestava =="
jmeno " " castka
"celkem" castka
%
;tbn s datem: první řádek na 40 - 13 znaků, datum za ním
.fix_output s_datem.lis
%tbn
osoby.rvs osoby
so.
Nadpis-0Nadpis-1Nadpis-2Nadpis-3Nadpis-4Nadpis-5Nadpis-6Nadpis-7Nadpis-8Nadpis-9Nadpis-10Nadpis-11Nadpis-12Nadpis-13Nadpis-14Nadpis-15Nadpis-16Nadpis-17Nadpis-18Nadpis-19
0
40
1
0
1
castka.
"== sestava =="
jmeno " " castka
"celkem" castka
%
;tbn s datem: nadpis přesně na 27 znaků projde bez hlášení
.fix_output presne.lis
%tbn
osoby.rvs osoby
so.
Nadpis-0Nadpis-1Nadpis-2Nad
0
40
1
0
1
castka.
"== sestava =="
jmeno " " castka
"celkem" castka
%
