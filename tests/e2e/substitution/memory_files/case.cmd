.es
m@=prvnidruhy radektreti
;['m']
.test m
;'$symtyp' '$strlen' '$exstat'
.find m, radek
;'$strlen' '$exstat'
m@=jen
;['m']
