.enable substitution
.; The key file carries mouse events, so the program has a mouse; the
.; pointer is where .putmouse( put it until a click moves it.
$mouse
;myš: '$mouse'
.putmouse(5,12)
.getmouse
;sloupec='$poc1' řádek='$poc2'
.okno(1,3,10,6,30,0,0)
.getmouser
;v okně: '$poc1' '$poc2'
.clswin(1)
.putmouser(2,3)
.getmouse
;bez okna: '$poc1' '$poc2'
.menu(1,3,5,0,0,0,"Volby")
;Přidat
;Opravit
;Smazat
.askn v
;kliknutí: v='v'
.getmouse
;sloupec='$poc1' řádek='$poc2'
