.onerr #
.xyz
;dál
