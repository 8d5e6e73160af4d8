.enable substitution
.; A markable menu: items 2 and 5 marked with Alt+T, the list ended with
.; Enter; each question hands out the next marked item until $eof is "y".
.bigmen(0,"r1,et,mx",3,10,9,20,"Vyber","")
;jedna
;dvě
;tři
;čtyři
;pět
.askn n
;n='n' eof='$eof' nul='$nul' počet='$symtyp'
.askn n
;n='n' eof='$eof'
.asks t
;t=<'t'> eof='$eof'
.; A markable menu left with Esc hands out nothing.
.bigmen(0,"r1,et,mx",3,10,9,20,"Vyber","")
;a
;b
.askn n
;n='n' eof='$eof' nul='$nul' počet='$symtyp'
