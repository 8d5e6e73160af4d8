.es
;setříděný začátek, nesetříděný konec
_openrw r cisla.rvs cisla
i = 0
.do i < 5
.inc i
_null r
r.cislo = i * 10
r.jmeno := č'i'
_write r 0
.end_do
_null r
r.cislo = 25
r.jmeno := a, "b"
_write r 0
_null r
r.cislo = 5
r.jmeno := pět
_write r 0
_null r
r.cislo = 30
r.jmeno := druhá třicítka
_write r 0
.onerr #
_search r 10
;bez klíčů chyba='$filerr'
_putkey r cislo
;klíčů '$strlen'
_search r 40
;40: věta '$exstat' 'r.jmeno' eof='$eof'
_search r 30
;30: věta '$exstat' 'r.jmeno'
_search r 25
;25: věta '$exstat' 'r.jmeno'
_search r 5
;5: věta '$exstat' 'r.jmeno'
_search r 35
;35: eof='$eof' pozice '$strlen' ['r.jmeno']
_read +r
;další po nenalezení '$exstat'
_putkey r cislo,jmeno.
_read r 6
_getkey r k
;klíč věty 6 ['k'] klíčů '$strlen'
_read r 1
_search r 'k'
;zpět na '$exstat' 'r.jmeno'
_read r 8
_getkey r k
_rewind r
_search r 'k'
;druhá třicítka věta '$exstat'
_search r 30
;jen první klíč věta '$exstat'
.onerr #
_search r 30,x,1
;hodnot navíc chyba='$filerr'
.onerr #
_putkey r cislo,nic.
;neznámý klíč chyba='$filerr'
.onerr #
_search r abc
;číslo chyba='$filerr'
.onerr #
_getkey r
;bez proměnné chyba='$filerr'
_putkey r
;bez klíčů opět '$strlen'
;značka
_read r 4
_savetag r
;uloženo '$exstat'
_read ++r
_savetag -r
;po návratu '$exstat' 'r.jmeno'
.onerr #
_savetag +r
;chybná předpona chyba='$filerr'
;náhodně
_random 7
_random r
a = $exstat
_random 7
_random r
;opakovatelně '$exstat' = 'a' eof='$eof'
_write -r 3
i = 0
.do i < 30
.inc i
_random r
.if $exstat = 3 ;smazaná věta vybrána
.end_do
;výpis
_read r 2
_putkey r jmeno.
_slist r
_reset r
_read +r
;po resetu '$exstat'
.onerr #
_getkey r k
;chyba='$filerr'
_reset
_test r
;po úplném resetu eof='$eof'
