.es
;příprava
_openrw z zak.rvs zak
z.cislo = 1
z.jmeno := Novák
_write z 0
z.cislo = 2
z.jmeno := Svoboda
_write z 0
z.cislo = 3
z.jmeno := Dvořák
_write z 0
_close z
_openrw o obj.rvs obj
o.zak = 3
o.jmeno := šroub
o.kusy = 5
_write o 0
o.zak = 1
o.jmeno := matka
o.kusy = 2
_write o 0
o.zak = 1
o.jmeno := hřebík
o.kusy = 7
_write o 0
o.zak = 3
o.jmeno := podložka
o.kusy = 1
_write o 0
_close o
;spojení
_openr v zak.rvs> zak
obj.rvs[obj] obj
zak!
cislo.
;otevřeno vět '$strlen'
_read +v
.do "'$eof'" = "n"
;'$exstat': 'v.cislo' 'v.jmeno' ['v.obj.jmeno'] 'v.kusy' 'v.zak.jmeno'
_read +v
.end_do
;konec eof='$eof' pozice '$strlen'
_read --v
;poslední 'v.jmeno' 'v.obj.jmeno'
_read -v
;předchozí 'v.obj.jmeno'
_read -v
;předchozí '$exstat' ['v.obj.jmeno']
_read -v
;předchozí '$exstat' 'v.obj.jmeno'
_read v 3
;třetí 'v.jmeno' 'v.obj.jmeno'
_read v 0
;za ní 'v.obj.jmeno'
_read v 0
;za koncem eof='$eof'
_read v 9
;devátá eof='$eof'
;hledání
_rewind v
_find v kusy > 4
;kusy 'v.jmeno' 'v.obj.jmeno'
_find v kusy > 4
;kusy 'v.jmeno' 'v.obj.jmeno'
_find v kusy > 4
;kusy eof='$eof'
_rewind v
_find v obj.jmeno == podložka
;alias 'v.jmeno' '$exstat'
_find -v jmeno == Novák
;zpět 'v.jmeno' 'v.obj.jmeno'
_cstat v obj.jmeno == hřebík cislo == 1
;cstat eof='$eof'
_cstat v zak.jmeno == hřebík
;cstat eof='$eof'
_list v
;vypsáno '$strlen'
;změna podrelace jiným kurzorem
_read v 1
_openrw o obj.rvs obj
_read o 3
o.jmeno := kladivo
_write o -1
_read +v
;vidí 'v.obj.jmeno'
_close o
_close v
