.a:
.a: ;podruhé
.p:(x)
.q:(y)
.end_call
.end_call
.btb
;bez konce
