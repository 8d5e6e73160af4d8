.enable substitution
.onerr #
_openrw z osoby.rvs zabalena
;zápis: chyba='error' filerr='$filerr'
.onerr #
_openr z osoby.rvs zabalena
;čtení: chyba='error' filerr='$filerr'
