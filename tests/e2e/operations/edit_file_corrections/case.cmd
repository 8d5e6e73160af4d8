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
o.cislo = 4
o.jmeno := Ďas
o.castka = 4
_write o 0
_close o
;na zkoušku: zk vypnuto, pr zapnuto
edd opravy.txt|zk,pr.
_openr o osoby.rvs osoby
_list o
_close o
;opravdu, s hr: oba Ďasové
edd opravy.txt|hr.
_openr o osoby.rvs osoby
_list o
_close o
