.es
_openrw a sklad.rvs sklad
a.cislo = 1
a.jmeno := původní
_write a 0
a.cislo = 2
a.jmeno := druhá
_write a 0
_openrw b sklad.rvs sklad
_read a 1
_read b 1
b.jmeno := od b
_write b -1
a.jmeno := od a
.onerr #
_write a -1
;souběh: chyba='error' filerr='$filerr' pozice '$strlen'
_read a 1
;v souboru 'a.jmeno'
a.jmeno := od a znovu
_write a -1
_read b 1
;b vidí 'b.jmeno'
_lock a
.onerr #
_lock a
;dvojí zámek: chyba='error' filerr='$filerr'
_unlock a
.onerr #
_unlock a
;odemčení bez zámku: chyba='error' filerr='$filerr'
.onerr #
_read a 0
;další u _openrw: chyba='error' filerr='$filerr'
_read a 2
_loadbig a.pozn pozn.txt
_write a -1
_close a
_close b
_openr c sklad.rvs sklad
_read c 2
;memo ['c.pozn']
_savebig c.pozn kopie.txt
.onerr #
_savebig c.jmeno jinam.txt
;ne memo: chyba='error' filerr='$filerr'
_rewind -c
_read -c
;od konce 'c.cislo' eof='$eof'
_read -c
_read -c
;před začátkem eof='$eof' pozice '$strlen'
_test c
;test otevřeného eof='$eof'
_close c
_test c
;test zavřeného eof='$eof'
