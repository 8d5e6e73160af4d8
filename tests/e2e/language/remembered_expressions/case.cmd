.es
.; An expression is read again whenever what it stands on has changed.
x = 1
n = 0
.do n < 2
.inc n
v = 'x'2 + n
;v='v'
x = 5
.end_do
k = 0
.do k < 2
.inc k
.if k = 1 a = 1
.if k = 2 a = 1.50
b = a * 3
;b='b'
.end_do
m = 0
y = 3
.do m < 2
.inc m
c = y
;c='c'
y := "text"
.end_do
