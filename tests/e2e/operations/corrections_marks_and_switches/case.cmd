_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
_close o
;akk s vykřičníkem: pr je předvolen, takže bez výpisu; je: jen jedna nová věta na klíč
akk osoby.rvs! osoby|je.|2|Dvojka|2|Y|;
;akk s hvězdičkou: soubor se zeptá zvlášť; pr vypnutý vypíše novou větu
%akk
osoby.rvs*!
osoby
pr.
3
Trojka

Y
;
%
_openr o osoby.rvs osoby
_list o
_close o
;kon s vykřičníkem: hodnoty v plné šířce, bez řádku se středníkem
kon prevod!|osoby|plne.txt
;vsk s prázdnou první položkou nic nezapíše a vypíše prázdný seznam
%vsk
osoby.rvs
osoby
pr.

%
;vsk s vypnutým nu: po N začne další věta prázdná
%vsk
osoby.rvs
osoby
nu,pr.
8
Osmička
8
N
9

Y

%
;neznámá položka v opravě je chyba 151, věta zůstane
akk osoby.rvs osoby|1|vek = 3|Y|;
