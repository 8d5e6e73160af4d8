.es
a=sin(90)
;stupně 'a'
.enable radian
b=sin(90)
;radiány 'b'
.disable radian
.enable quiet
;tiše
.disable quiet
;nahlas
.enable quiet
.goto nikam
