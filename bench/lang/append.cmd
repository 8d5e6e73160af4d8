.enable substitution
i = 0
k = 0
.do i < @N@
s := 
k = k + 10000
.do i < k
s = s + "x"
.inc i
.end_do
.end_do
s = s
;len='$strlen'
