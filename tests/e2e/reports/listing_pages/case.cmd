.fix_output vypis.lis
%lst
text.txt
fo:6:60,so.
%
.fix_output old.lis
%lst
text.txt
fo:3:60,pg:2:3,so+.
%
;konec
