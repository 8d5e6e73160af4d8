.es
.askn a "Číslo"
;a='a'
.askn b "Číslo"
;b='b'
.askn c "Číslo"
;c='c'
.decimal_point ,
.askn d "Číslo"
;d='d'
