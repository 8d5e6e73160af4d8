.enable substitution
.; A list form with a wrong style or arguments missing gives its numbered
.; error before anything is shown; the cursor is still usable afterwards.
_openrw o osoby.rvs osoby
o.cislo = 7
o.jmeno := sedm
_write o 0
.onerr #
_list o, "r1|zz", 1, 1, 5, 20
;neznámý přepínač: 'error' '$filerr'
.onerr #
_list o, r1, 1
;chybí čárka: 'error' '$filerr'
_list o, "r1|mx", 0, 0, 0, 0
;vybráno '$exstat' věta 'o.jmeno' eof '$eof'
_close o
