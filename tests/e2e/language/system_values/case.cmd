$ver
;'$ver'|
$flg
;'$flg'
.nosound
$flg
;'$flg'
