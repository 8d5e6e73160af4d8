.es
.asks x "Jméno"
;['x']
