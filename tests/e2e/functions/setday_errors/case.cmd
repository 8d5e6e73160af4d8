.es
.onerr chyba
.setday neni.txt
;nikdy
.chyba:
;chyba 1 filerr='$filerr'
.onerr chyba2
.setday dlouhy.txt
;nikdy
.chyba2:
;chyba 2 filerr='$filerr'
.setday dlouhy.txt
