.es
$ver
;'$ver'|
$flg
;'$flg'
.nosound
$flg
;'$flg'
.if $eof = "y" ;eof je y
x = $exstat + 1
;x='x'
