! Uk¡zkov¡ aplikace: spo√…t¡ tabulku spl¡tek a pozdrav….
.es
.onerr chyba
;Sestava - uk¡zkov¡ aplikace
jistina = 100000.00
sazba = 0.05
mesic = 0
.do mesic < 6
.inc mesic
urok = :2 jistina * sazba / 12
splatka = 5000.00
jistina = jistina + urok - splatka
;M≈s…c 'mesic': ’rok 'urok', zbŸv¡ 'jistina'
.end_do
dnes = 20.12.2026
za_rok = dnes + 372
;Den 'dnes' a za rok 'za_rok' (√…slo dne)
.call pozdrav("sv≈te")
.exit
.pozdrav:(komu)
;Ahoj 'komu'!
.end_call
.chyba:
;Chyba √…slo '$filerr'
