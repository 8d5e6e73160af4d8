.enable substitution
;index s tiskem obrazů řádků, oprava přes index, protokol chybných vět třídění
_openw o osoby.rvs osoby
_null o
o.cislo = 50
o.jmeno := Eva
o.castka = 7.5
_write o 0
o.cislo = 40
o.jmeno := Dan
o.castka = 6
_write o 0
o.cislo = 30
o.jmeno := Cyril
o.castka = 4.5
_write o 0
o.cislo = 20
o.jmeno := Bára
o.castka = 3
_write o 0
o.cislo = 10
o.jmeno := Adam
o.castka = 1.5
_write o 0
_close o
;ind: výběr ukončený dvojtečkou tiskne obraz každé vyhodnocené věty
ind osoby.rvs osoby|podle|jmeno.|castka > 2:|
;ind počet '$poc1'
;edk přes index hledá v pořadí indexu: první je Cyril, ne Eva
%edk
podle.rda osoby
castka > 4
castka = 1
Y
castka > 4
castka = 2
Y

%
_openr o osoby.rvs osoby
_list o
_close o
;tri: věty se špatným kontrolním součtem jdou do protokolu, třídění skončí chybou
tri poskoz.rda|cislo.
