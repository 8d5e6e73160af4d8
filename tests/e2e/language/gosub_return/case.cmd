.gosub podprogram
;zpět
.gosub jinam
;nikdy
.cil:
;v cíli
.exit
.podprogram:
;v podprogramu
.return
.jinam:
.return cil
