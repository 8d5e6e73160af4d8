.enable substitution
.; Errors inside a definition block: the block is skipped to its "$" line
.; and none of its lines runs as a statement.
.onerr #
.winmenu
Soubor
  Otevřít, ;neběží 1
  Zavřít, ;neběží 2, XYZ
;neběží 3
$
;neznámá klávesa: 'error' '$filerr'
.onerr #
.winmenu
Soubor
      Hluboko
;neběží 4
$
;přeskočená úroveň: 'error' '$filerr'
.onerr #
.pdmenw 2,3 volba
Soubor
;neběží 5
$
;chybí čárka: 'error' '$filerr'
.onerr #
.waitwinmenu
;bez menu: 'error' '$filerr'
.; The end of the file before the "$" line: nothing is built.
.pdmenw 2,3,volba
Soubor
;neběží 6
