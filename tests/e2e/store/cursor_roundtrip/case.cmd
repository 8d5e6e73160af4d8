.es
;vytvoření a zápis
_openrw o osoby.rvs osoby
i = 0
.do i < 4
.inc i
_null o
o.cislo = i * 10
o.jmeno := jméno'i'
o.castka = i * 1.25
_write o 0
.end_do
;zapsáno '$exstat' vět
_close o
_openr o osoby.rvs osoby
;znovu otevřeno, vět '$strlen'
_read +o
.do "'$eof'" = "n"
;'$strlen': 'o.cislo' ['o.jmeno'] 'o.castka'
_read +o
.end_do
;konec eof='$eof' pozice '$strlen'
_read --o
;poslední 'o.jmeno'
_read o 2
;druhá 'o.jmeno'
_read o 9
;devátá eof='$eof'
_rewind o
_find o castka > 2 cislo < 40
;nalezeno 'o.jmeno' eof='$eof'
_find o castka > 2
;další 'o.jmeno'
_find o castka > 100
;nic eof='$eof'
_close o
_openrw o osoby.rvs osoby
o.cislo = 30
_findrec o cislo.
;klíčem 'o.jmeno' věta '$exstat'
o.jmeno := Opravený
o.castka = o.castka + 100
_write o -1
_read o 1
_write -o
_close o
_openr o osoby.rvs osoby
_list o
_read ++o
;první živá 'o.cislo' 'o.jmeno'
_cstat o jmeno == jméno2
;cstat eof='$eof'
_close o
