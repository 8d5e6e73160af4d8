.enable substitution
.; The settings of `.setmen(` hold for the lists over the records of a
.; relation as for every menu: with the exit key F2, Esc does not end the
.; list and F2 does, on the current record, which is not chosen.
_openw o osoby.rvs osoby
i = 0
.do i < 5
.inc i
o.cislo = i
o.jmeno := jméno'i'
_write o 0
.end_do
.setmen(316,0,0,0,0,0)
_list o, "r1", 3, 10, 7, 30, "Osoby"
;_list: vybráno '$exstat' klávesa '$filerr' eof '$eof'
%mnu

osoby
{0,"r1|mx",3,10,7,30}
.pr(jmeno)
%
;%mnu: vybráno '$exstat' klávesa '$filerr' věta '$veta' eof '$eof'
.setmen(0,0,0,0,0,0)
_list o, "r1|mx", 3, 10, 7, 30
;výchozí: vybráno '$exstat' klávesa '$filerr' eof '$eof'
_close o
