.enable substitution
.array m[@N@]
i = 0
.do i < @N@
.inc i
m[i] = i
.end_do
t = 0
i = 0
.do i < @N@
.inc i
t = t + m[i]
.end_do
;t='t'
