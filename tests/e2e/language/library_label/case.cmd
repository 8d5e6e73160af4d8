.es
.lib knihovna
.call zknihovny(7)
.gosub navesti
;hotovo
