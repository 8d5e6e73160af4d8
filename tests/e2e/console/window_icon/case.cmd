.es
.loadicon tabulka.ico
;ikona načtena
.loadicon ;
;vlastní ikona programu
.onerr #
.loadicon poskozena.ico
;poškozená 'error' '$filerr'
.onerr #
.loadicon text.ico
;text 'error' '$filerr'
.onerr #
.loadicon chybi.ico
;chybí 'error' '$filerr'
.loadicon TABULKA.ICO
;velká písmena v názvu
