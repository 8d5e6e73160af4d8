.enable substitution
.; A menu over a relation whose answers are wrong gives its numbered error
.; before anything is shown, and its answer lines never run as statements.
_openw o osoby.rvs osoby
o.cislo = 7
o.jmeno := sedm
_write o 0
_close o
.onerr #
%mnu
zz.
osoby
{0,"r1",1,1,5,20}
;nikdy
%
;neznámý přepínač: 'error' '$filerr'
.onerr #
%mnu

osoby
0,"r1",1,1,5,20
;nikdy
%
;bez závorky: 'error' '$filerr'
.onerr #
%mnu

osoby
{0,"r1|zz",1,1,5,20}
.pr(jmeno)
%
;neznámý styl: 'error' '$filerr'
.onerr #
%mnu

osoby
{0,"r1",1,1,5,20}
.bpr
.nic
.epr
%
;tiskový blok: 'error' '$filerr'
.onerr #
%mnu

chybi
{0,"r1",1,1,5,20}
.pr(jmeno)
%
;bez relace: 'error' '$filerr'
.menu(1,3,5,0,0,0,"Rozestavěné")
;a
.onerr #
%mnu

osoby
{0,"r1",1,1,5,20}
.pr(jmeno)
%
e = $filerr
.exmenu
;během stavby: 'e'
.; An empty relation line shows nothing.
%mnu


%
;bez odpovědi: eof '$eof' věta '$veta'
%mnu

osoby
{0,"r1|mx",1,1,5,20}
.pr(jmeno)
%
;po chybách: vybráno '$exstat' věta '$veta'
