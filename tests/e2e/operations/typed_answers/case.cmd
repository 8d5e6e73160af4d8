.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 2
o.jmeno := Šídlo
_write o 0
o.cislo = 1
o.jmeno := Čáp
_write o 0
_close o
tri
;tri stav '$exstat' počet '$poc1'
zuz
;prázdná odpověď stav '$stav'
_openr o osoby.rvs osoby
_list o
_close o
