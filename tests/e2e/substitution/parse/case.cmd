.es
.parse one;two;three";" p, q
;p='p' q='q' n='$strlen'
.parse  a  b   c" " r, s, t,
;r='r' s='s' t='t' n='$strlen'
.parse 12.5|x|1.1.2000|Yes"|" u#, v, dd#, l?
;u='u' v='v' dd='dd%d' l='l'
line := 7;f(1)
.parse 'line'";" k#, j
;k='k' j='j'
.parse 1+f(2)";" m#
;never
