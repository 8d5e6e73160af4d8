;a
.goto nikam
;nikdy
