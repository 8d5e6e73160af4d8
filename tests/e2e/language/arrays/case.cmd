.es
.array m[3:4]
.array jmena[2] s 10
m[2:3] = 7.5
jmena[1] := Novák
jmena[2] = "Dvořák"
x = m[2:3] * 2
y = m[1:1]
;x='x' y='y'
a = jmena[1]
;'a'
.if jmena[2] = "Dvořák" ;druhé jméno sedí
m[4:1] = 1
