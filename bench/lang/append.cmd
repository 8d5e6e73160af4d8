.enable substitution
i = 0
s := 
.do i < @N@
s = s + "x"
.inc i
.end_do
s = s
;len='$strlen'
