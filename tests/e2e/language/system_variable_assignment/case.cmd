.es
$exstat=5
$poc1=3
$poc1+=4
;'$exstat' '$poc1'
.call zmen()
;po volání '$exstat'
.onerr #
$exstat := text
;jiný typ 'error' '$filerr' '$exstat'
.exit
.zmen:()
$exstat=8
.end_call
