q=1
;před ['q']
.init jiny.ini
;po .init ['q']
.test_path ini, p
.test p, jiny.ini
.if $strlen > 0 ;jmenuje jiny.ini
.initx 1, jiny.ini
.onerr #
.initx 1 jiny.ini
;bez čárky 'error' '$filerr'
.onerr #
.init nikde.ini
;chybí 'error' '$filerr'
