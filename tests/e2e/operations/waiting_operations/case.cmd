.es
.onerr #
dat osoby
;dat: 'error' '$filerr'
.onerr #
%grd
osoby
cislo.
%
;grd: 'error' '$filerr', jeho odpovědi se nespustily
.onerr #
pip @
;pip: 'error' '$filerr'
nak
;nedosaženo
