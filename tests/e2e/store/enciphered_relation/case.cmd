.es
.password "tajné heslo"
_openrw o osoby.rvs sifra
_null o
o.cislo = 1
o.jmeno := Šárka
_write o 0
_null o
o.cislo = 2
o.jmeno := Řehoř
_write o 0
_close o
.password
.onerr #
_openr o osoby.rvs sifra
;bez klíče: chyba='error' filerr='$filerr'
.password jiné heslo
_openr o osoby.rvs sifra
.onerr #
_read +o
;jiný klíč: chyba='error' filerr='$filerr'
_close o
.password "tajné heslo"
_openrw o osoby.rvs sifra
_read o 2
o.jmeno := Řehoř Veselý
_write o -1
_close o
_openr o osoby.rvs sifra
_read +o
.do "'$eof'" = "n"
;'o.cislo' 'o.jmeno'
_read +o
.end_do
_close o
.password
;kódová stránka 2
_openrw l osoby.rvs(2) latin
_null l
l.cislo = 3
l.jmeno := Žluťoučký kůň
_write l 0
_close l
_openr l osoby.rvs latin
_read +l
;'l.jmeno'
_close l
