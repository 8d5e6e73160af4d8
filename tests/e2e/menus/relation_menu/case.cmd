.enable substitution
.; Forty records, the fifth deleted, as menus over the relation: paged
.; through, searched, narrowed by a selection, left with Esc, and run again
.; from the menu table; an empty relation gives an empty menu.
_openw o osoby.rvs osoby
i = 0
.do i < 40
.inc i
_null o
o.cislo = i
o.jmeno := jméno'i'
o.castka = i * 2
_write o 0
.end_do
_read o 5
_write -o
_close o
_openw p osoby.rvs prazdna
_close p
.; Page Down twice and Down: record 22; the menu keeps its window as menu 1.
%mnu

osoby
{0,"r1",3,10,12,40,"Osoby","Enter - výběr"}
.pr(cislo, " ", jmeno)
%
;strana: vybráno '$exstat' řádek '$stav' klávesa '$filerr' sloupec '$poc1' řádek '$poc2' věta '$veta' eof '$eof' menu '$strlen'
.; Down from record 4 passes over the deleted record 5.
.defn 4
%mnu

osoby
{0,"r2|mx",3,52,9,26}
.pr(cislo, " ", jmeno)
%
;zrušená: vybráno '$exstat' věta '$veta'
.; Typing "35" finds the first record whose line begins so.
%mnu

osoby
{0,"r1|pv|mx",0,0,8,30,"Hledání"}
.pr(cislo, " ", jmeno)
%
;hledání: vybráno '$exstat' věta '$veta' klávesa '$key'
.; Only the records the selection chooses; the second of them.
%mnu
po.
osoby
castka > 60
{5,"r1|mx",16,52,6,26,"Výběr"}
.pr(jmeno, castka)
%
;výběr: vybráno '$exstat' věta '$veta' menu '$strlen'
.; Esc: nothing chosen.
%mnu

osoby
{0,"r1|mx",16,52,6,26}
.pr(jmeno)
%
;esc: vybráno '$exstat' věta '$veta' eof '$eof'
.; Menu 1 is still in the table: run again, End and Enter.
.askn(1,1) v
;znovu: vybráno 'v' věta '$veta' eof '$eof'
.; An empty relation: only the frame, and Enter chooses nothing.
%mnu

prazdna
{0,"r1|mx",16,52,5,26,"Prázdná"}
.pr(jmeno)
%
;prázdná: vybráno '$exstat' věta '$veta' eof '$eof'
