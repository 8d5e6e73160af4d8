.es
.eitxt
.macro box a,b#,c?
;box a='a' b='b' c='c'
x = b * 2
.end_macro
##box,x y,12.5,Ano
;x='x'
##box;first;3;n
;x='x'
##box
;after a call without arguments
.onerr #
##nothere
;unknown macro: error='error' '$filerr'
