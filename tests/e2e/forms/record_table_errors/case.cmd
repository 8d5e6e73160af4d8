.enable substitution
.; .cf with a relation: rows of 0 (or below) fit no record and are error
.; 327, not a division; so are rows taller than the window. A name that is
.; no variable is 100, a variable that is no open file 57, a name longer
.; than ten characters 301. None of them builds a record table, and the
.; record statements without one are 198.
_openw o cisla.rvs cisla
_null o
o.cislo = 1
_write o 0
_close o
_openr r cisla.rvs cisla
_openr relacejmeno cisla.rvs cisla
t = "text"
.okno(1,2,1,10,60,0,0)
.onerr #
.cf r, 0, 0
;řádky 0: '$filerr'
.onerr #
.cf r, -2, 0
;řádky -2: '$filerr'
.onerr #
.cf r, 8, 1
;vyšší než okno: '$filerr'
.onerr #
.cf nic, 1, 0
;není proměnná: '$filerr'
.onerr #
.cf t, 1, 0
;není relace: '$filerr'
.onerr #
.cf relacejmeno, 1, 0
;dlouhé jméno: '$filerr'
.onerr #
.rl +
;.rl bez tabulky: '$filerr'
.onerr #
.fnd +
;.fnd bez tabulky: '$filerr'
.onerr #
.con cislo > 0
;.con bez tabulky: '$filerr'
.cf r, 8, 0
;osm řádků bez hlavičky se vejde
.br 0,1
;.br: vět '$strlen' řádek '$filerr'
