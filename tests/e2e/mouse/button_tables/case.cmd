.enable substitution
.; A button table: a click on a text button runs its command line, its key
.; runs it too, a key script is played whole, a press that is released
.; elsewhere fires nothing; a disabled table does not answer.
.btb nabid
8,32
!Přidat,43
;stisknuto Přidat
Přidá větu
+Konec
(Konec práce se sestavou: uložit, zavřít a odejít<CR>)
Ukončí práci
#Nápověda(160,32,96,16)
;stisknuto Nápověda
Otevře nápovědu
.etb
.entb nabid
.wait zn;
;1: stav='$stav' kód='$strlen'
.wait zn;
;2: stav='$stav' kód='$strlen'
.asks t
;3: t='t'
.wait zn;
;4: stav='$stav' kód='$strlen'
.wait zn;
;5: stav='$stav' kód='$strlen'
.; A refused definition runs none of its lines.
.onerr #
.btb obraz
0,0
chybí.bmp(0,0,32,32)
;nesmí běžet
nápověda
.etb
;obrázek: 'error' '$filerr'
.onerr #
.btb klíč
0,0
!A
(<XYZ>)
nápověda
.etb
;klíč: 'error' '$filerr'
.onerr #
.ertb nic
;neznámá tabulka: 'error' '$filerr'
.; At most 30 tables at a time.
i = 1
.onerr #
.do i < 31
.inc i
.btb t'i'
0,0
!'i'
;
tabulka 'i'
.etb
.end_do
;31. tabulka: 'error' '$filerr' i='i'
.ertb t2
.dstb nabid
.wait zn;
;6: stav='$stav' kód='$strlen'
.; Enabled again, the button under the resting pointer is highlighted and
.; shows its hint beside it.
.entb nabid
.wait zn;
;7: stav='$stav' kód='$strlen'
