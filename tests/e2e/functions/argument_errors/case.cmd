.es
.onerr e1
a = sqrt(1, 2)
.e1:
;prvni '$filerr'
.onerr e2
a = dmr(1, 2)
.e2:
;druhy '$filerr'
.onerr e3
a = dll("lib", "fn", "text", 1)
.e3:
;treti '$filerr'
a = sqrt("x")
