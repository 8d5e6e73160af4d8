.enable substitution
.; A menu of three text lines chosen with Down and Enter; the second
.; menu is kept on the screen with its choice and answers with its text.
.menu(1,3,5,0,0,0,"Volby")
;Přidat
;Opravit
;Smazat
.askn volba
;volba='volba' exstat='$exstat' stav='$stav' klávesa='$filerr'
.bigmen(0,"r2",10,30,5,20,"Barvy","Esc - zpět")
;červená
;zelená
;modrá
.askn barva
;barva='barva' menu='$strlen' řádek='$poc2' sloupec='$poc1'
.bigmen(0,"r1,mx",3,50,0,0,"Druhé")
;jedna
;dvě
.asks text
;text='text'
