.et "stopa.txt" lbl
;a
.tady:
;b
.dt
