q=1
;dosazení ['q']
.test_path ini, p
.test p, init5w
.if $strlen > 0 ;init nalezen
