.enable substitution
.; Forty records, the fifth deleted, shown as scrolling lists: paged
.; through, searched, preselected and left; the chosen record becomes the
.; cursor's current one.
_openrw o osoby.rvs osoby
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
_openr o osoby.rvs osoby
.; Page Down twice and Down: record 22.
_list o, "r1|pv", 3, 10, 12, 40, "Osoby", "Esc - konec"
;strana: vybráno '$exstat' řádek '$stav' klávesa '$filerr' sloupec '$poc1' řádek '$poc2' eof '$eof' věta 'o.cislo' 'o.jmeno'
.; Preselected record 4; Down passes over the deleted record 5.
.defn 4
_list o, "r2", 3, 52, 9, 26
;předvolba: vybráno '$exstat' řádek '$stav' věta 'o.jmeno'
.; Typing "35" finds the first record whose line begins so.
_list o, "r1|pv|mx", 0, 0, 8, 30, "Hledání"
;hledání: vybráno '$exstat' věta 'o.jmeno' klávesa '$key'
.; Esc: nothing chosen, the cursor stays on record 35, where the list
.; started.
_list o, "r1|mx", 14, 52, 6, 26, "Zpět"
;esc: vybráno '$exstat' eof '$eof' věta 'o.jmeno'
.; The wheel moves two rows down from 35, a click on the second row makes
.; record 36 current, a second click chooses it.
_list o, "r1|mx", 14, 10, 7, 30, "Myš"
;myš: vybráno '$exstat' řádek '$stav' věta 'o.jmeno'
_close o
.; An empty relation: Enter ends the list as Esc.
_openrw p osoby.rvs prazdna
_list p, "r1|mx", 3, 10, 6, 30, "Prázdná"
;prázdná: vybráno '$exstat' eof '$eof' klávesa '$filerr'
_close p
