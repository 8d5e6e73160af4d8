.enable substitution
.; A window whose contents scroll inside a larger page: the output goes
.; down the page and the window follows it; clicks on the arrows of the
.; scroll bars move the page by a cell, a click on the track jumps there.
.onerr #
.mousevh(20,30)
;bez okna: 'error' '$filerr'
.onerr #
.mousevh(4000,4000)
;příliš velká: 'error' '$filerr'
.okno(1,3,10,8,24,0,0)
.mousevh(12,30)
i = 0
.do i < 12
.inc i
;řádek 'i' ............ konec 'i'
.end_do
.wait zn;
