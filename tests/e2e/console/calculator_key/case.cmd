.es
.okno(1,3,3,5,30,0,0)
;pod kalkulátorem
.asks x "Dál"
;x='x'
