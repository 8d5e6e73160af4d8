.es
s = "Žluťoučký kůň"
a = up(s)
b = lo("ABC Č")
c = cu(s, 11, 3)
d = ce("  ab    ", 1) | "|"
e = t1("abcabc", "bc")
f = t1r("abcabc", "bc")
g = e1("ab", "abc")
h = e0("čá", "CA")
i = strl("ab   ")
j = conv("  jAN   nováK  ", 999) | "|"
k = numb("A") + 1
l = char(66) + "x"
m = t4r("jan novak  ", " ")
n = cu("jan novak", m + 1, 20)
;'a' 'b' 'c' 'd'
;'e' 'f' 'g' 'h' 'i' 'j' 'k' 'l' 'm' 'n'
x = 12.5
y = "text"
o = atpn("x") + atpn("nic")
p = atps("y") + atps("x")
q = frpa(topa(-1234, 1), 1)
r = frpa(topa(dmr(24, 12, 2024), 2), 2) - dmr(24, 12, 2024)
t = t1("a,(b)c", "(b)")
u = up("") + "."
;'o' 'p' 'q' 'r' 't' 'u'
.if up("abc") = "ABC" ;text ok
