.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 7
o.jmeno := Čáp
_write o 0
_close o
zmt
;zmt stav '$exstat'
