.enable substitution
i = 0
a = 0
.do i < @N@
a = i * 2
.if a = 7 ;never
i = i + 1
.end_do
;i='i'
