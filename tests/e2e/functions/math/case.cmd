.es
a = sqrt(2)
b = sin(90)
c = cos(60) + 1
d = pow(2, 10)
e = pow(0, 3)
f = abs(-2.50)
g = atan(1)
h = and(12, 10)
i = ior(12, 10)
j = xor(12, 10)
k = sgn(-7.5)
l = 2 * sqrt(16) - 1
m = log(1000)
n = exp(1)
o = pw(2, 0.5, 2)
p = col(8, 9)
;'a' 'b' 'c' 'd' 'e' 'f'
;'g' 'h' 'i' 'j' 'k' 'l'
;'m' 'n' 'o' 'p'
.if sqrt(16) = 4 ;odmocnina ok
.if sqrt(16) + 1 > 4.5 && abs(-1) = 1 ;podmínka ok
