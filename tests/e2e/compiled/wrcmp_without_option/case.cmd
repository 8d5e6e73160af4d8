.es
.onerr #
wrcmp p
;bez volby 'error' '$filerr'
.onerr #
wrcmp p /xx
;neznámá volba 'error' '$filerr'
wrcmp p
