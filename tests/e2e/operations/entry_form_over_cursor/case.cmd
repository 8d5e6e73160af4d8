.enable substitution
.; The form over a cursor: opened on the cursor's record, one run of it
.; corrects that record, the next one moves to the record after it; the
.; cursor follows the form.
_openw o osoby.rvf osoby
_null o
o.cislo = 1
o.jmeno := Adam
_write o 0
o.cislo = 2
o.jmeno := Bára
_write o 0
o.cislo = 3
o.jmeno := Cyril
_write o 0
_close o
_openrw o osoby.rvf osoby
_read o 2
_vstbegin o
_vst o
;první běh: věta '$exstat' eof '$eof' jméno 'o.jmeno'
_vst o
;druhý běh: věta '$exstat' jméno 'o.jmeno'
_vstclose o
_list o
.onerr #
_vst o
;po zavření 'error' '$filerr'
_openr r osoby.rvf osoby
.onerr #
_vstbegin r
;jen ke čtení 'error' '$filerr'
