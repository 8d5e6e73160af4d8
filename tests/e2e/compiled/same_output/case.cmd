.es
;zdroj:
@prog
wrcmp prog /sr
;přeloženo: '$exstat'
@prog.cmp
