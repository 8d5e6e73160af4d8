.es
x = dvakrat(21)
;x='x'
.call pozdrav("svět", 3)
s = 10
.call zmen()
;s='s' t='t'
.exit
.dvakrat:(n)
r = n * 2
.end_call (r)
.pozdrav:(kdo, kolik)
;ahoj 'kdo' 'kolik'
.end_call
.zmen:()
t = 5
s = 11
.export t
.end_call
