vstup := "x:\DATA\VSTUP57.DAT"
.crypt_encode vstup, v57.b64
.crypt_encode v58.dat, "v58.b64"
.crypt_encode+ v58.dat, pripojit.b64
.crypt_decode v58.b64, zpet58.dat
.crypt_hash prazdny.dat, md5, prazdny.md5
.crypt_hash prazdny.dat, MD5, x:\prazdny2.md5
;hotovo
.crypt_decode chybi.b64, nic.dat
;nikdy
