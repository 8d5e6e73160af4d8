.es
.eitxt
/i,inc1
;back in case
.macro rec
.inc depth
;depth 'depth'
##rec
.end_macro
depth = 0
##rec
;never
