.enable substitution
_openr o data.rvs data
_putkey o cislo
j = 0
f = 0
.do j < @LOOKUPS@
.inc j
k = j * @STEP@
_search o 'k'
.if o.cislo = k .inc f
.end_do
_close o
;found='f'
