.es
wrcmp chyby /sr
;stav '$exstat'
@chyby.cmp
wrcmp komentar.cmd /sr
wrcmp w* /sr
;stav '$exstat'
@w1.cmp
.onerr #
wrcmp w1 /rt
;po /rt: chyba='error'
.onerr #
wrcmp w1
;bez volby: chyba='error'
.onerr #
wrcmp nic /sr
;bez souboru: chyba='error' '$exstat'
