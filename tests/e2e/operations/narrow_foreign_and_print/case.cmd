.enable substitution
;narrowing into a foreign file and printed record images
_openw o osoby.rvs osoby
i = 0
.do i < 4
.inc i
_null o
o.cislo = i * 10
o.jmeno := Čáp
o.castka = i * 1.5
_write o 0
.end_do
_close o
cmt di:1.|cizi.dat|cizi|osoby.rvs osoby|castka > 3|
;cmt stav '$exstat' počet '$poc1'
;obrazy řádků na obrazovku
zuz osoby.rvs osoby|osoby.rvs vyber|castka > 3:|
;obrazy řádků do tiskového souboru
zuz so.|obrazy.prn|osoby.rvs osoby|osoby.rvs vyber2|castka < 3:|
;jen kontrola syntaxe: nic se nevytvoří
zuz osoby.rvs? osoby|osoby.rvs nevznikne|castka > 3|
_openr o osoby.rvs nevznikne
