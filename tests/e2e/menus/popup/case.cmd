.enable substitution
.; A pop-up menu: "<000>" with a line character is a separator, with a
.; text a greyed item that Down passes over and a click cannot choose.
.wmenu(5,20)
;&Otevřít
;<000>─
;<000>Uložit
;&Konec
.asks t
;text='t' číslo='$exstat' stav='$stav'
.wmenu(5,20)
;první
;<000>šedá
.askn n
;n='n'
