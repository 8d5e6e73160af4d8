.enable substitution
%lst
text.txt
fo:3:60,li.
%
;stran='$poc1' stav='$stav'
.delay 1#
%lst
text.txt
fo:3:60,li.
%
;stran='$poc1' stav='$stav'
;konec
