.es
.; Three windows, the first one hidden: Ctrl+W lists the two shown ones
.; from the top, then the hidden one; choosing it shows it again on top,
.; and the answer is written into it.
.okno(1,2,2,5,20,0,0)
;první
.okno(2,8,10,5,20,0,0)
;druhé
.okno(3,14,18,5,20,0,0)
;třetí
.clswin(1)
.asks x "Klíč"
;x='x'
