.es
.; Texts leave the system in UTF-8 whatever the internal code page: what
.; is left of a `.codepage` line is read in the new page and printed from it.
.; The screen dump reads the cells in the page that is active at the end.
;před: Žluťoučký kůň úpěl ďábelské ódy
.codepage 3;;PC Latin 2: Žluťoučký kůň úpěl ďábelské ódy
.codepage 1
.codepage 6;;Windows-1250: Šťastná Žofie
.codepage 1
;po: Žluťoučký kůň úpěl ďábelské ódy
.codepage 4;;ISO 8859-2: Žluťoučký kůň úpěl ďábelské ódy
.codepage 1
.codepage 4;.okno(1,1,1,5,40,0,0,1);x="Příliš ŘÍĎÁ ŤŠ";;v okně: 'x'
