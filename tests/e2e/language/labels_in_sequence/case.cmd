.es
@prog
wrcmp prog /sr
@prog.cmp
