.es
.; Conditions, assignments and increments remembered at a place are used
.; only while the line holds the same bytes and their variables stay put.
.; The same place with other substituted text:
rel := <
f = 2
n = 0
.do n < 3
.inc n
r = n * 'f'
.if n 'rel' 2 ;n='n' r='r' 'rel' 2
rel := >
f = 3
.end_do
.; Variables erased and made again elsewhere, or with another type:
a = 10
t = 0
b = 0
k = 0
.do k < 3
.inc k
.if a > 50 ;k='k' big
.if a < 50 ;k='k' small
x = a
t = k * 2
.inc b
;x='x' t='t' b='b'
.erase a
.erase t
.erase b
z'k' = 1
a = 100 + k
t := "text"
b = 5
.end_do
.; The same procedure line in scopes of their own:
.call p(1)
.call p(2)
.exit
.p:(x)
y = x * 10
.if y > 15 ;big 'y'
.if y < 15 ;small 'y'
.end_call
