;included 1
/i,inc2
;after inc2
