.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 3
o.jmeno := Šídlo
o.castka = 20
_write o 0
_close o
;vestavěné položky, rozsahy znaků, registry a smyčky v počtech
%zmt
ds.
radky.dat
osoby.rvs osoby
.bpco
q1 = 0
q2 = 0
.do()
q1 += 1
q2 += cislo
.se(q1 >= 3) .begin .break; .end
.end_do
.epco

.bpr
.se(cislo 1)
.begin
.pr(xc " " xt " " xo " věta " xr ":" q2)
.else
.pr(xa"Sestava",1/3,7 " " q[2]:0:4 "|" xx:12 "#")
.end
.co(q5 = q1 * 10)
.pr("q5=" q5 " " jmeno)
.epr
%
;zmt stav '$exstat' počet '$poc1'
;chybný rozsah znaků
%zmt
ds.
chyba.dat
osoby.rvs osoby


xa"abc",1/200
%
;chyba '$exstat'
;konec
