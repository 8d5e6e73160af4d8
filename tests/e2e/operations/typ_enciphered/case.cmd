_openw o osoby.rvs tajne.dat
_null o
o.cislo = 1
o.jmeno := Tajný Čáp
_write o 0
_close o
;zašifrovaný soubor se neukáže, prostý ano
typ tajne.dat
typ prosty
