.es
_openrw r s.rvs s
_null r
r.stav = 1
;pole ['r.stav']
a = slib("r.stav", 0)
b = slib("r.stav", 7)
;slib ['a'] ['b']
.onerr #
c = slib("r.nic", 1)
;neznámé pole 'error' '$filerr'
