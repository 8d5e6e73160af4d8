.es
.; Ctrl+A shows where the mouse is as it moves: row and column, then the
.; pixels of the cell (16 x 8 in this mode); the last reading stays.
.okno(1,2,2,4,30,0,0)
.asks x "Klíč"
;x='x'
