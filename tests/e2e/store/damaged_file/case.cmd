.es
.onerr #
_openr p osoby.rvs useknuta
;useknutá: chyba='error' filerr='$filerr'
.onerr #
_openr z osoby.rvs poskozena
;poškozená otevřena: chyba='error' vět '$strlen'
_read +z
;první 'z.jmeno'
.onerr #
_read +z
;druhá: chyba='error' filerr='$filerr' řádek '$poc1'
_read +z
;další 'z.jmeno' eof='$eof' pozice '$strlen'
.onerr #
o.jmeno := nic
;bez kurzoru: chyba='error' filerr='$filerr'
.onerr #
z.neni = 1
;chybějící položka: chyba='error' filerr='$filerr'
.onerr #
_write z 0
;zápis jen pro čtení: chyba='error' filerr='$filerr'
.onerr #
_openr ;
;bez argumentů: chyba='error' filerr='$filerr'
_close z
;bez .onerr
_openr p osoby.rvs useknuta
;nikdy
