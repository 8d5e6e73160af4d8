.bopenw 1, data.bin
.bwrite 1, "new content"
.bread 1, x#1
;nikdy
