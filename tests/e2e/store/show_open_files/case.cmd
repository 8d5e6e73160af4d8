.es
_openrw z z.rvs z
_openr y z.rvs z
.showopenfile
.onerr #
_sethlp z
;nápověda 'error' '$filerr'
.onerr #
_sqlexec z
;odbc 'error' '$filerr'
_sethlp z
