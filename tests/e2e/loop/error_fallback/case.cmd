;před
.xyz
;nikdy
