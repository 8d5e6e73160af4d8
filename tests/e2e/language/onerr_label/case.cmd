.es
.onerr konec
.xyz
;nikdy
.konec:
;v konec filerr='$filerr'
.xyz
;nikdy
