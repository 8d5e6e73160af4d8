.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 2
o.jmeno := Šídlo Dlouhé
o.castka = 20
_write o 0
o.cislo = 3
o.jmeno := Ďas
o.castka = 3
_write o 0
_close o
;řádky textu, jen věty s částkou pod 10
%zmt
ds.
radky.dat
osoby.rvs osoby
 
castka < 10
cislo:0:2 " " jmeno
%
;zmt stav '$exstat' počet '$poc1'
;věty pevné délky 12: delší se zkrátí a ohlásí se to
%zmt
ff.
pevne.dat
12
osoby.rvs osoby
 
 
cislo:0:2 " " jmeno
%
;připojení: soubor jen z bajtů 26 začíná od začátku, jinak se 26 na konci přepíše
%zmt
ds,ap.
jen1a.dat
osoby.rvs osoby
 
cislo < 2
jmeno
%
%zmt
ds,ap,ti.
stara.dat
osoby.rvs osoby
 
cislo > 2
jmeno
%
typ t*
;typ stav '$exstat'
;bez ds i ff chyba 108 dřív, než soubor vznikne
zmt ap.|nic.dat|osoby.rvs osoby
