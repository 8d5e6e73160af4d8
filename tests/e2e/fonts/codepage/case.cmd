.es
.; `.codepage 3` makes PC Latin 2 the internal code page: what is left of
.; its line is read in it, so the text is stored in PC Latin 2.
.codepage 3;x="Žluťoučký kůň"
.codepage 1
y=conv(x, 20)
;zpět v KOI8-ČS: 'y'
.codepage 3;.codepage 1;;beze změny: Žluťoučký kůň
.onerr e1
.codepage 20
.e1:
;chyba '$filerr'
.onerr e2
.codepage 9
.e2:
;chyba '$filerr'
