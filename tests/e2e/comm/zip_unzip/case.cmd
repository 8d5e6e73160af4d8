.es
zip data.txt data.zpp
;zip '$exstat'
unzip data.zpp ven/
;unzip '$exstat'
decomp cokoli
;decomp přijat
.onerr #
unzip nic.zpp
;chybí 'error' '$filerr' '$exstat'
