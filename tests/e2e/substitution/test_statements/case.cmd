.es
s := ab,cd;ef  
n = 123.45
.test s
;typ '$symtyp'
.test n
;typ '$symtyp' des '$strlen' cel '$filerr'
.test s, cd
;cd na '$strlen'
.test s[4,9], ef
;ve vyberu '$strlen'
.testa s[4,9], ef
;od zacatku '$strlen'
.left+ s, ";,"
;left+ '$strlen' '$filerr'
.right- s, " "
;right- '$strlen'
.onerr #
.test nic
;chybi: error='error'
