.enable substitution
.onerr #
a = :2147483648 1/3
;velký 'error'
b = :16 1/3
;šestnáct 'b'
.onerr #
c = :17 1/3
;sedmnáct 'error'
d = [3] 2/3
;tři 'd'
e = :0 2/3
;žádné 'e'
f = :99999999999999999999 1
