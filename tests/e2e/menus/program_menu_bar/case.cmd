.enable substitution
.; A program menu bar on the top row: an item chosen by keys runs its
.; command; a greyed item is passed over; an item chosen by two clicks
.; delivers its key (End) to the menu that asks next.
.winmenu
Soubor~Práce se soubory~
  Otevřít~Otevře soubor~, ;otevírám 'x'
  Zavřít, ;zavírám
Nápověda
  O programu, ;o programu
Konec,,KO
$
x = "data.txt"
.waitwinmenu co
;zvoleno='co' číslo='$exstat'
.gwinmenu 2
.waitwinmenu co
;zvoleno='co' číslo='$exstat'
.waitwinmenu co
;zvoleno='co' číslo='$exstat'
.menu(1,10,5,0,0,0,"Po kliknutí")
;první
;druhá
;třetí
.askn v
;v='v'
.ewinmenu
.waitwinmenu
