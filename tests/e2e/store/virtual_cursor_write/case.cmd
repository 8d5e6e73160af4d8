.es
;příprava
_openrw z zak.rvs zak
z.cislo = 1
z.jmeno := Novák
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
o.jmeno := hřebík
o.kusy = 7
_write o 0
o.zak = 3
o.jmeno := podložka
o.kusy = 1
_write o 0
_close o
;zápis přes spojení
_openrw u zak.rvs> zak
obj.rvs[obj] obj
zak!
cislo.
_read u 2
u.jmeno := Dvořáková
u.obj.jmeno := vrut
u.kusy = 99
_write u -1
;přepsána '$exstat' eof='$eof'
_read +u
;další 'u.jmeno' 'u.obj.jmeno'
.onerr #
_read u 0
;další bez předpony chyba='$filerr'
_null u
u.cislo = 4
u.jmeno := Černý
_write u 0
;přidána '$exstat' ['u.obj.jmeno']
;souběh
_openrw z zak.rvs zak
_read u 1
_read z 1
z.jmeno := jiný
_write z -1
u.jmeno := můj
.onerr #
_write u -1
;souběh chyba='$filerr'
_read u 1
;v souboru 'u.jmeno'
_write -u 3
_read --u
;po zrušení poslední '$exstat' 'u.obj.jmeno'
_read +u
;za ní eof='$eof'
_lock u
_unlock u
_openrw k zak.rvs zak
_read u 1
_move k u
k.cislo = 7
_write k 0
;přeneseno 'k.cislo' 'k.jmeno' do '$exstat'
_reset
_openr z zak.rvs zak
_list z
_openr o obj.rvs obj
_list o
_reset
;ze souboru .vir
_openr f spoj.vir
_read ++f
;první 'f.jmeno' 'f.obj.jmeno' pozice '$strlen'
_putkey f cislo
_search f 3
;podle hlavní 'f.jmeno' 'f.obj.jmeno'
_putkey f obj.jmeno.
_search f podložka
;podle podrelace '$exstat' 'f.obj.jmeno'
_getkey f k
;klíč 'k'
_search f vrut
;nenalezeno eof='$eof'
_random 3
_random f
;náhodně eof='$eof'
_read f 2
_read +f
_savetag f
_read ++f
_savetag -f
;značka 'f.obj.jmeno'
_slist f
;chyby
.onerr #
_openw w zak.rvs> zak
obj.rvs[obj] obj
zak!
cislo.
;zápis spojení chyba='$filerr'
.onerr #
_write f -1
;zápis jen pro čtení chyba='$filerr'
.onerr #
;'f.nic.jmeno'
;neznámý alias chyba='$filerr'
.onerr #
;'f.obj.nic'
;neznámá položka chyba='$filerr'
.onerr #
_openr g zak.rvs> zak
obj.rvs[obj] obj
kusy!
cislo,jmeno.
;počet klíčů chyba='$filerr'
.onerr #
_vst x
;formuláře chyba='$filerr'
.onerr #
_sqlexec x
;sql chyba='$filerr'
_openr h zak.rvs> zak
