.enable substitution
.; A pull-down menu written after the statement: Right to the second bar
.; item, Down into its submenu, Down, Enter.
.pdmenw 2,3,volba,1,1
Soubor
  &Nový
  &Otevřít
.; a comment line
Úpravy
  Kopírovat
  Vložit
    jako text
    jako obrázek
Konec
$
;volba='volba' číslo='$exstat' stav='$stav' klávesa='$filerr' sloupec='$poc1' řádek='$poc2'
.; Started at the second submenu item and kept on the screen with the
.; submenu after the choice.
.pdmenw 2,3,volba,2,2 mh:2
Soubor
  Nový
Úpravy
  Kopírovat
  Vložit
$
;druhá: 'volba' '$exstat'
.; Fonts for menus in the graphic-text mode; a font past 255 is refused.
.setmenw 3,4
.onerr #
.setmenw 300
;písmo: 'error' '$filerr'
