.es
_openrw z z.rvs z
_null z
z.kod := K01
_write z 0
_null z
z.kod := K03
_write z 0
_putkey z kod
_search z K03
;a '$eof' 'z.kod'
_search z "K03"
;b '$eof' 'z.kod'
_search z k03
;c '$eof' 'z.kod'
