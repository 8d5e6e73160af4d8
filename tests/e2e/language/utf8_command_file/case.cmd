.enable substitution
;Příliš žluťoučký kůň úpěl ďábelské ódy
x := čeština
;délka '$strlen'
.if x = "čeština" ;porovnání sedí
.open 1 vystup.txt
.write 1 Ó, náš 'x'!
.close 1
.openr 2 vystup.txt
.read 2 r
;zpět: 'r'
.close 2
