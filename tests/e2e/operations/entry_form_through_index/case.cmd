.enable substitution
.; The form over a relation opened through its index: a condition on the
.; index key finds the record by key, and a record added in the form goes
.; into the index, so that reading through the index finds it beside the
.; record of the same key.
_openw o osoby.rvf osoby
i = 0
.do i < 200
.inc i
_null o
o.cislo = 201 - i
o.jmeno := osoba
_write o 0
.end_do
_close o
ind osoby.rvf osoby|osoby.ix|cislo.|
vst osoby.ix osoby
;vst stav '$exstat'
_openr o osoby.rvf osoby
_read o 131
;věta 131: 'o.cislo' 'o.jmeno'
_close o
_openr o osoby.ix osoby
_find o cislo 70
;přes index 'o.cislo' 'o.jmeno'
_read +o
;další 'o.cislo' 'o.jmeno' věta '$exstat'
_close o
