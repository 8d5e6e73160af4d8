.enable substitution
.; A cyclic menu of the table answered with its text keeps its items in its
.; big-menu file; run again by number, it reads them back from there: Up
.; from the first item wraps to the last, the second time Down.
.bigmen(3,"r1,cy",3,10,5,20,"Velký","")
;jedna
;dvě
;tři
.asks t
;t='t'
.asks(3,1) t
;znovu: t='t'
.remmen(3,1)
.; A number past the menu table, and a count that reaches past it, are
.; refused.
.onerr #
.asks(21,1) t
;číslo: 'error' '$filerr'
.onerr #
.clsmen(15,7)
;počet: 'error' '$filerr'
