.es
.; The font list renders DejaVu Sans Mono and names the face this system
.; does not have; the graphic-text mode starts on it.
.setfntw 13
$video
;režim '$strlen' grafický text '$filerr'
.onerr e1
.font 4 t "Není Takový Font" 16
.e1:
;řádek fontu '$filerr'
.onerr e2
.setfntw 91
.e2:
;režim 91 '$filerr'
.font 5 t "dejavu sans mono" 20/10
;font 5 zaveden
.setfnt 13
$video
;textový režim '$strlen' '$filerr'
