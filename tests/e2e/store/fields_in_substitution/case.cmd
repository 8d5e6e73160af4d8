.es
_openrw r zbozi.rvs zbozi
_null r
;prázdné číslo ['r.cena'] den ['r.den']
r.cena = 12.5
r.den = 70683
r.kdy = dati(72492,13,45,30,7)
;['r.cena'] ['r.den'] ['r.kdy'] ['r.cena%-8']
.test r.cena
;dd '$symtyp' '$strlen' '$filerr' '$stav' '$number' '$alphan'
.test r.den
;nd '$symtyp' '$number'
.test r
;relace '$symtyp'
.onerr #
.test r.nic
;neznámá položka 'error' '$filerr'
