.enable substitution
.; Inputs at a place of a window: with the edit mode off the first typed
.; key starts a new value, with .ee the value is edited; .dr 2 ends the
.; next two inputs by themselves; .vsn only shows.
.okno(1,3,10,10,40,0,0)
jmeno = "Petr"
cislo = 123
.vs 5,1,jmeno % 10
;<'jmeno'> klávesa '$strlen' změna '$eof'
.vs 6,1,cislo % 6
.lr
;'cislo' změna '$eof' neprázdná '$alphan'
.ee
.vs 7,1,cislo % 6
;'cislo'
.dr 2
.vs +,1,jmeno
.vs 0,+10,jmeno
;dr: 'jmeno' '$strlen'
.vsn 0,+10,cislo % 8
