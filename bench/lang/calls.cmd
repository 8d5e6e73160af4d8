.enable substitution
i = 0
y = 0
.do i < @N@
y = soucet(i, 2)
.inc i
.end_do
;y='y'
.exit
.soucet:(a, b)
r = a + b
.end_call (r)
