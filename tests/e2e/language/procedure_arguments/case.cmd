.es
a=1
t=9
.call p(5,"abc")
;volající a='a' t='t'
.call p(6)
y=f(f(1,2),4)
;y='y'
z=f(f(f(1,1),1),f(2,3))
;z='z'
.exit
.p:(a,t)
;v proceduře a='a' argumentů '$strlen'
a=a+1
.end_call
.f:(x,y)
r=x+y
.end_call (r)
