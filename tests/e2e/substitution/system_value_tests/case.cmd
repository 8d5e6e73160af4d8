.es
.test $flg
;typ '$symtyp'
;před '$flg[34,36]'
.estxt
$flg
;po .estxt '$flg[34,36]'
.dstxt
$flg
;po .dstxt '$flg[34,36]'
