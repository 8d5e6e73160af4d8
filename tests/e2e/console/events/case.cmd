.es
.wtest zn
;wtest '$stav'
.wait lu, zn
;wait '$stav' '$strlen' ['$key']
.wtest ld,zn
;wtest '$stav' '$strlen' ['$key']
.wait zn
;wait '$stav' '$strlen'
.onerr #
.wait qq
;neznámý kód '$filerr'
.okno(1,2,3,4,10,7,7,1)
;ab
.movwin 20,10
.setkey mapa
.asks s "Text"
;s='s'
