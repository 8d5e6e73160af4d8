.enable substitution
.; Saved forms that cannot be this form's are refused with error 44 and
.; the current form stays as it was: a file cut short, one that claims more
.; items than a form holds, one saved from another command file (its
.; positions are no item statements here) and one that is missing. The
.; form defined before them still runs.
.okno(1,2,10,10,50,0,0)
a = "aaa"
b = "bbb"
.cf
.dr 2
.vsa 1,1,a%6
.vsa 1,10,b%6
.onerr #
.lo kratky.frm
;zkrácený: '$filerr'
.onerr #
.lo mnoho.frm
;příliš položek: '$filerr'
.onerr #
.lo cizi.frm
;z jiného souboru: '$filerr'
.onerr #
.lo chybi.frm
;chybí: '$filerr'
.er
;formulář zůstal: a='a' b='b' mimo='$nul'
