<* The string listings would hold the login directory, which depends on
   where the run happens: numbers and logicals are listed here. *>
cislo = 12.5
jmeno := "Eva"
hotovo ?= 1 = 1
.call vypis(7)
.show jmeno
.onerr #
.show neni
;konec
.exit
.vypis:(a)
b := "místní"
c ?= 1 = 2
.showlog
;jen čísla:
.shownum
.show b
.end_call
