.es
i = 0
.do
.inc i
.onerr #
.macro m'i'
.end_macro
.if error .break
.end_do
;stopped at 'i' error='error'
