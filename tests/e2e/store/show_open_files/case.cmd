.es
_openrw z z.rvs z
_openr y z.rvs z
.showopenfile
.onerr #
_vst z
;formulář 'error' '$filerr'
.onerr #
_sqlexec z
;odbc 'error' '$filerr'
_vst z
