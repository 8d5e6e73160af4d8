.enable substitution
.; Menu statements out of order give their numbered errors; a menu store
.; left open by an error is dropped, and the next menu works.
.onerr #
.endmen
;bez menu: 'error' '$filerr'
.onerr #
.txtmen("C","D")
;txtmen bez menu: 'error' '$filerr'
.menu(1,3,5,0,0,0,"A")
;x
.onerr #
.menu(1,3,5,0,0,0,"B")
;druhé menu: 'error' '$filerr'
.exmenu
.onerr #
.bigmen(25,1,3,5,4,10,"T","")
;číslo menu: 'error' '$filerr'
.onerr #
.bigmen(0,"r1,zz",3,5,4,10,"T","")
;neznámý přepínač: 'error' '$filerr'
.menu(1,3,5,0,0,0,"E")
;y
;z
.askn v
;v='v'
