.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 2
o.jmeno := Šídlo
o.castka = 2
_write o 0
o.cislo = 3
o.jmeno := Ďas
o.castka = 3
_write o 0
_close o
;edk: nic nesplňuje, pak oprava, po níž věta podmínku nesplní
%edk
osoby.rvs osoby
castka > 100
castka > 1.8
castka = 1 jmeno = "Velký Šídlo"
Y
castka > 1.8
:
cislo > 2.5
castka = 9
N

%
;edk stav '$exstat' zapsáno '$poc1'
;akk z argumentového souboru: oprava věty 2, nová věta 5
akk @akk.txt
;akk stav '$exstat'
;druhý běh vypíše jen svou opravu: značky prvního jsou smazány
akk osoby.rvs osoby|3|castka = 4|Y|;
_openr o osoby.rvs osoby
_list o
_close o
;kon na řádku, jen věty s částkou pod 10
kon prevod+|osoby|castka < 10|vystup.txt
;kon stav '$exstat' počet '$poc1'
kon prevod|osoby|definice.rdv
;vsk: N zahodí větu, další začne jejími hodnotami; pr vypnuto vypíše zapsané
%vsk
osoby.rvs
osoby
pr.
6
Pěkný
6.5
N
7

Y
8
Zelený

A

%
;vsk stav '$exstat'
_openr o osoby.rvs osoby
_list o
_close o
;popis převodu bez polí je chyba 122
kon prazdny|osoby|nic.txt
