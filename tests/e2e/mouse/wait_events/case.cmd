.enable substitution
.; A press and its release that come in one read are two events: the
.; first wait fires on the press, the next on the release. Ctrl + wheel
.; is no key for "zn" (cut to 9 bits it would be a letter); a wheel turn
.; is the arrow key; the modes of the pointer follow the wait's list.
.wait ld,zn;
;ld: stav='$stav' sloupec='$poc1' řádek='$poc2' kód='$strlen'
.wait lu,zn;
;lu: stav='$stav' sloupec='$poc1' řádek='$poc2'
.wait zn;
;zn: stav='$stav' klávesa='$key' kód='$strlen'
.wait zn;
;kolečko: stav='$stav' kód='$strlen'
.wait rd,ru,mv;
;mv: stav='$stav' sloupec='$poc1' řádek='$poc2'
.wait ld,rd,ru;
;rd: stav='$stav' sloupec='$poc1' řádek='$poc2'
.wait ru;
;ru: stav='$stav' sloupec='$poc1' řádek='$poc2'
.wtest lu,zn;
;wtest: stav='$stav' kód='$strlen'
.wait zn;
;zn po wtest: stav='$stav' klávesa='$key'
.onerr #
.wait ld,xx;
;neznámý kód: 'error' '$filerr'
.; The keys are used up: nothing can come, the wait ends.
.wait mv;
;konec: stav='$stav'
