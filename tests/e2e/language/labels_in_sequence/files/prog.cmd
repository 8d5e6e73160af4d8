;a
.lab:
;b
.lab2: ;c
n=0
.znovu:
n=n+1
.if n<3 .goto znovu
;n='n'
.tisk:(v)
;uvnitř 'v'
.end_call
;za procedurou
.call tisk(7)
;konec
