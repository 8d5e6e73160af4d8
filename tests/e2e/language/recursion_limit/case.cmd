.es
.call hloubka(1)
.exit
.hloubka:(n)
.if n = 49 ;hloubka 'n'
m = n + 1
.call hloubka(m)
.end_call
