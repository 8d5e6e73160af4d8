.enable substitution
_openrw o data.rvs data
i = 0
.do i < @N@
.inc i
_null o
o.cislo = i
o.jmeno := jméno'i'
o.castka = i * 0.75
_write o 0
.end_do
_close o
;appended='i'
