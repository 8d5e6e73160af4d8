.es
a = dmr(31, 12, 99)
b = dmr(1, 1, 1830)
c = cd(dmr(1, 1, 1830))
d = ed(a, 1)
e = ed(ad(dmr(28, 2, 2024), 1), 0)
f = dn(dmr(1, 1, 2000), dmr(31, 12, 2000))
g = pr(dmr(1, 1, 2024), dmr(31, 1, 2024))
h = ti(2330, 30)
t = dati(dmr(31, 12, 1999), 23, 59, 30, 0)
i = ed(t, 4)
j = ti(t, dati(dmr(1, 1, 2000), 0, 0, 0, 0))
k = id("29.02.2000", 1) - dmr(29, 2, 2000)
l = eo(mr(12, 1999), 1)
m = ome(0)
n = oro(0)
o = mdnu(dmr(1, 2, 1900)) + mdnu(dmr(1, 2, 2000))
p = de(t) + me(t) + ro(t)
;'a' 'b' 'c' 'd' 'e' 'f' 'g' 'h'
;'i' 'j' 'k' 'l' 'm' 'n' 'o' 'p'
q = dt(dmr(1, 1, 2024), dmr(31, 1, 2024), 7)
r = pd(dmr(31, 12, 2070))
s = ed(dmr(5, 3, 2015), 0)
;'q' 'r' 's'
