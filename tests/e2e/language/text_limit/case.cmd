.enable substitution
s = "x"
i = 0
.do i < 14
s = s + s
i = i + 1
.end_do
m = s + cu(s, 1, 16383)
l = strl(m)
;nejdelší 'l'
.onerr #
n = m + "y"
;spojení 'error'
.onerr #
n := 'm'y
;dosazení 'error'
.onerr #
n = rp(s, "x", "xy")
;náhrada 'error'
l = strl(m)
;zůstává 'l'
t := x
.onerr konec
.do 1 = 1
t := 't'x
.end_do
.konec:
l = strl(t)
;připojování skončilo na 'l'
.array p[3]
p[2] = 5
;pole 'p'|
q = p[3]
;pole 'p'|
.array j[2] s 5
j[1] := Eva
;jména 'j'|
.openl 1 dlouhy.txt
.onerr #
.read 1 r
;dlouhý řádek 'error'
.read 1 r
;další 'r'
.close 1
t := 't'x
